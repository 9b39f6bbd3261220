# The seed corpora of the fuzz targets, written at configure time into
# folders of ${LUMARO_FUZZ_CORPORA}: the fuzz build's own (build/fuzz/tests/fuzz)
# and the test build's, where each harness runs once over its corpus.

# scalar_interpret_fuzz: every line of the scalar case tables, one file each.
set(LUMARO_FUZZ_CORPUS ${LUMARO_FUZZ_CORPORA}/corpus)
file(MAKE_DIRECTORY ${LUMARO_FUZZ_CORPUS})
foreach(table scalar_lines scalar_tokens scalar_normalised)
  file(READ ${PROJECT_SOURCE_DIR}/tests/cases/${table}.json cases)
  string(JSON count LENGTH "${cases}")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON line GET "${cases}" ${i} line)
    file(WRITE ${LUMARO_FUZZ_CORPUS}/${table}_${i} "${line}")
  endforeach()
endforeach()

# json_roundtrip_fuzz: the command lines of the runner's case table, one file each.
set(LUMARO_JSON_CORPUS ${LUMARO_FUZZ_CORPORA}/json_corpus)
file(MAKE_DIRECTORY ${LUMARO_JSON_CORPUS})
file(STRINGS ${PROJECT_SOURCE_DIR}/tests/cases/runner.in runner_lines)
set(i 0)
foreach(line IN LISTS runner_lines)
  file(WRITE ${LUMARO_JSON_CORPUS}/runner_${i} "${line}")
  math(EXPR i "${i} + 1")
endforeach()

# function_json_fuzz: function expressions.
set(LUMARO_FUNCTION_CORPUS ${LUMARO_FUZZ_CORPORA}/function_corpus)
file(MAKE_DIRECTORY ${LUMARO_FUNCTION_CORPUS})
file(WRITE ${LUMARO_FUNCTION_CORPUS}/sum
     [=[{"kind":"add","left":{"kind":"integerPower","base":{"kind":"symbol","id":"x"},"exponent":2},"right":{"kind":"rational","value":{"numerator":"1","denominator":"2"}}}]=])
file(WRITE ${LUMARO_FUNCTION_CORPUS}/restricted
     [=[{"kind":"restricted","value":{"kind":"approximate","value":{"numerator":"1","denominator":"3"},"precision":{"numerator":"1","denominator":"100"}},"input":["symbol","x"],"domain":{"intervals":[[{"kind":"pi"},null,true,false]],"excludedPoints":[{"kind":"e"}],"periodicExclusions":[[{"kind":"pi"},{"kind":"pi"}]]}}]=])
file(WRITE ${LUMARO_FUNCTION_CORPUS}/piecewise
     [=[{"kind":"piecewise","cases":[{"argument":"x","domain":[[]],"value":{"kind":"applied","binding":"t","input":{"kind":"symbol","id":"x"},"body":{"kind":"elementaryCall","function":"sin","argument":{"kind":"symbol","id":"t"}},"domain":[[[null,null,false,false]]]}}]}]=])

# function_parser_fuzz: typed function notation.
set(LUMARO_NOTATION_CORPUS ${LUMARO_FUZZ_CORPORA}/notation_corpus)
file(MAKE_DIRECTORY ${LUMARO_NOTATION_CORPUS})
set(notation_seeds
    "2·sin(x − π/3) + 1" "\\frac{\\frac{1}{2}}{3}x^{2}" "log_2(8)+log(2, 8)+ln(x)" "30°+degrees(30)"
    "approx(0.333, 0.001)" "\\left(x+1\\right)^2\\cdot\\sqrt{x}" "$x^-2$" "f(x)(x+1)2x y" "e^x+2^3^2+x^0.5")
set(i 0)
foreach(seed IN LISTS notation_seeds)
  file(WRITE ${LUMARO_NOTATION_CORPUS}/seed_${i} "${seed}")
  math(EXPR i "${i} + 1")
endforeach()

# geometry_constructor_fuzz: plane constructors.
set(LUMARO_GEOMETRY_CORPUS ${LUMARO_FUZZ_CORPORA}/geometry_corpus)
file(MAKE_DIRECTORY ${LUMARO_GEOMETRY_CORPUS})
file(WRITE ${LUMARO_GEOMETRY_CORPUS}/circle
     [=[{"kind":"circle","centre":"O","radius":{"kind":"add","left":{"kind":"symbol","id":"r"},"right":{"kind":"rational","value":{"numerator":"1","denominator":"2"}}}}]=])
file(WRITE ${LUMARO_GEOMETRY_CORPUS}/intersection [=[["intersection","L","K","lower"]]=])
file(WRITE ${LUMARO_GEOMETRY_CORPUS}/rotation
     [=[{"kind":"rotation","object":"S","centre":"S","angle":{"kind":"divide","left":{"kind":"pi"},"right":["rational",{"numerator":"2","denominator":"1"}]},"label":"R"}]=])
file(WRITE ${LUMARO_GEOMETRY_CORPUS}/point_on_function
     [=[{"kind":"pointOnFunction","function":"f","input":{"kind":"elementaryCall","function":"sqrt","argument":{"kind":"symbol","id":"x"}}}]=])

# reading_fuzz: the page readings of the choice's cases, and their records'
# texts one per file.
set(LUMARO_READING_CORPUS ${LUMARO_FUZZ_CORPORA}/reading_corpus)
file(MAKE_DIRECTORY ${LUMARO_READING_CORPUS})
file(GLOB reading_pages ${PROJECT_SOURCE_DIR}/tests/cases/reading/*.json)
foreach(page_file IN LISTS reading_pages)
  get_filename_component(page_name ${page_file} NAME_WE)
  file(READ ${page_file} page_text)
  string(JSON reading GET "${page_text}" reading)
  file(WRITE ${LUMARO_READING_CORPUS}/${page_name} "${reading}")
  string(JSON count LENGTH "${page_text}" reading lines)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON text ERROR_VARIABLE no_text GET "${page_text}" reading lines ${i} text)
    if(NOT no_text)
      file(WRITE ${LUMARO_READING_CORPUS}/${page_name}_${i} "${text}")
    endif()
  endforeach()
endforeach()

# data_import_fuzz: every tenth file of the import agreement's case table, its
# first byte chosen from the file's delimiter, header flag and mark.
set(LUMARO_DATA_CORPUS ${LUMARO_FUZZ_CORPORA}/data_corpus)
file(MAKE_DIRECTORY ${LUMARO_DATA_CORPUS})
file(READ ${PROJECT_SOURCE_DIR}/tests/cases/data_csv_python.json data_cases)
string(JSON count LENGTH "${data_cases}")
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 10)
  string(JSON text GET "${data_cases}" ${i} text)
  string(JSON delimiter GET "${data_cases}" ${i} delimiter)
  string(JSON header GET "${data_cases}" ${i} header)
  string(JSON mark GET "${data_cases}" ${i} mark)
  set(selector 0)
  if(delimiter STREQUAL ";")
    set(selector 1)
  elseif(NOT delimiter STREQUAL ",")
    set(selector 2)
  endif()
  if(header)
    math(EXPR selector "${selector} + 4")
  endif()
  if(mark STREQUAL ",")
    math(EXPR selector "${selector} + 8")
  endif()
  # 64 leaves the four low bits that choose as they are, and is printable.
  math(EXPR selector "${selector} + 64")
  string(ASCII ${selector} first)
  file(WRITE ${LUMARO_DATA_CORPUS}/table_${i} "${first}${text}")
endforeach()

# logic_parser_fuzz: formulas and terms.
set(LUMARO_LOGIC_CORPUS ${LUMARO_FUZZ_CORPORA}/logic_corpus)
file(MAKE_DIRECTORY ${LUMARO_LOGIC_CORPUS})
set(logic_seeds
    "∀x (P(x) → Q)" "\\forall x. \\exists y\\, R(x, y)" "$\\neg (P(c) \\wedge Q) \\iff \\top$"
    "forall x exists y (R(x,y) and not x = f(y))" "~P(z) | (c != g(c, a)) -> F" "(Q <-> Q) <=> V"
    "{P(f(f(c)))} & \\left( Q \\right)" "∀x ∀x P(x) ∧ ∃z R(z, a)" "g(c, f(z))")
set(i 0)
foreach(seed IN LISTS logic_seeds)
  file(WRITE ${LUMARO_LOGIC_CORPUS}/seed_${i} "${seed}")
  math(EXPR i "${i} + 1")
endforeach()

# guide_plan_fuzz: tutor answers to a guide request.
set(LUMARO_GUIDE_CORPUS ${LUMARO_FUZZ_CORPORA}/guide_corpus)
file(MAKE_DIRECTORY ${LUMARO_GUIDE_CORPUS})
file(WRITE ${LUMARO_GUIDE_CORPUS}/plan
     [=[{"version":1,"profile":{"id":"finite-data-v1","version":1},"title":"Spread","cases":[{"id":"wide","values":{"n":[1,2.5,"x"]}}],"steps":[{"id":"s1","title":"Mean","explanation":"\\bar{x} \u00e9","operation":{"ruleId":"mean","ruleVersion":1,"caseIds":["current","wide"],"arguments":{"status":"explanation"}}}]}]=])
file(WRITE ${LUMARO_GUIDE_CORPUS}/reordered
     [=[ {"steps":[{"operation":{"arguments":{},"caseIds":["current"],"ruleVersion":1,"ruleId":"r"},"explanation":"","title":"T","id":"a"},{"id":"b","title":" b ","explanation":"\ud83d\ude00","operation":{"ruleId":"r","ruleVersion":1,"caseIds":["current"],"arguments":{"status":"refuted","k":1,"k":2}}}],"cases":[],"title":"T","profile":{"version":1,"id":"finite-data-v1"},"version":1}
]=])
file(WRITE ${LUMARO_GUIDE_CORPUS}/fenced "```json\n{\"version\":1}\n```")

# copy_first_fuzz: a seed to start from, a copy of stored entries (the first entry of one that
# "copy_make" made, its data entries shrunk), so the fuzzer reaches the first
# entry's reader.
set(LUMARO_COPY_CORPUS ${LUMARO_FUZZ_CORPORA}/copy_corpus)
file(MAKE_DIRECTORY ${LUMARO_COPY_CORPUS})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/copy_seed.lumaro DESTINATION ${LUMARO_COPY_CORPUS})

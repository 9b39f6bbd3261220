#!/usr/bin/env bash
# Re-derives the counts that README.md and docs/*.md give of this tree (its
# files, sources, programs, tests, table rows), reads each from its page and
# prints the two side by side with where the page says it and the command
# that derives it. Exits 1 when one differs, or when a page no longer says
# it in the words given here, so a page whose count has drifted from the
# tree is seen.
#
#   tools/page-counts.sh            from the checkout's top folder
#
# The counts of the presets configure them under build/page-counts
# (nothing is compiled), which needs the front end's packages (`npm ci` in
# frontend/, as ./lumaro.sh does).
#
# The figures the pages give of runs (times, ratios, the answers a benchmark
# compared, the runs a test made) are not here: each names the command that
# took it, its commit, machine and load.
set -u
cd "$(dirname "$0")/.." || exit 2

differ=0
# said PAGE PHRASE prints the count PAGE gives where PHRASE stands, and
# where: "COUNT LINE:COLUMN". PHRASE is the page's words with "#" where the
# count stands (in figures, "1,024", or in words, "seventeen", "third"); a
# space in it matches any run of blanks, a line's end among them. The phrase
# must stand on the page exactly once; when it does not, what it found is
# printed instead, beginning with "?".
said() {
  /usr/bin/python3 - "$1" "$2" <<'READ'
import re, sys
page, phrase = sys.argv[1], sys.argv[2]
units = "zero one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen seventeen eighteen nineteen".split()
tens = {"twenty": 20, "thirty": 30, "forty": 40, "fifty": 50, "sixty": 60, "seventy": 70, "eighty": 80, "ninety": 90}
ordinals = {"first": 1, "second": 2, "third": 3, "fourth": 4, "fifth": 5, "sixth": 6, "seventh": 7, "eighth": 8, "ninth": 9, "tenth": 10}
words = {word: n for n, word in enumerate(units)} | tens | ordinals
for ten, n in tens.items():
    for unit in range(1, 10):
        words[f"{ten}-{units[unit]}"] = n + unit
count = r"(?i:(\d{1,3}(?:,\d{3})+|\d+|" + "|".join(sorted(words, key=len, reverse=True)) + r")\b)"
pattern = r"\s+".join(re.escape(word).replace("\\#", count) for word in phrase.split(" "))
try:
    text = open(page, encoding="utf-8").read()
except OSError as error:
    sys.exit(print(f"? {error.strerror}"))
found = list(re.finditer(r"(?<![\w-])" + pattern, text))
if len(found) != 1:
    sys.exit(print(f"? the phrase stands {len(found)} times"))
value = found[0].group(1)
at = found[0].start(1)
line = text.count("\n", 0, at) + 1
column = at - (text.rfind("\n", 0, at) + 1) + 1
print(words.get(value.lower(), value.replace(",", "")), f"{line}:{column}")
READ
}
# count PAGE PHRASE WHAT COMMAND: COMMAND prints the count of the tree; the
# page (README.md, or docs/PAGE) gives it where PHRASE stands (see said).
count() {
  local page=$1 phrase=$2 what=$3 command=$4 now stated at
  [ "$page" = README.md ] || page=docs/$page
  now=$(bash -c "$command" 2>/dev/null | tr -d ' \n')
  read -r stated at <<<"$(said "$page" "$phrase")"
  if [ "$stated" = "?" ]; then
    printf 'DIFFERS %6s  %s: %s (the page does not say "%s" once: %s)\n        %s\n' "${now:-?}" "$page" "$what" "$phrase" "$at" "$command"
    differ=1
  elif [ "$now" = "$stated" ]; then
    printf 'ok      %6s  %s:%s: %s\n        %s\n' "$now" "$page" "$at" "$what" "$command"
  else
    printf 'DIFFERS %6s  %s:%s: %s (the page says %s)\n        %s\n' "${now:-?}" "$page" "$at" "$what" "$stated" "$command"
    differ=1
  fi
}

# The files a new topic touches: the grep the page gives, and the files it
# lists, each still there and naming the sequences topic.
count layout.md 'the three folders (# on' "files outside the topic's folders that name a sequence" \
  "git grep -il sequence -- app core frontend/src '*CMakeLists.txt' | grep -Ev '^(core/sequences|app/foundation/sequences|app/foundation/records/sequences)/' | wc -l"
topic_files="core/CMakeLists.txt app/foundation/CMakeLists.txt app/foundation/edit/CMakeLists.txt app/store/CMakeLists.txt
app/foundation/snapshot.hpp app/foundation/commit.hpp app/foundation/commit.cpp app/foundation/step.hpp app/foundation/step.cpp
app/foundation/topic/topic.hpp app/foundation/topic/topic.cpp app/foundation/topic/recalculate.hpp app/foundation/edit/prepare.hpp
app/foundation/edit/prepare.cpp app/model/question_context.hpp app/model/question_context.cpp
app/store/document/topics/sequences.hpp app/store/document/topics/sequences.cpp app/store/document/topics/view_commands.cpp
app/store/document/topics/topic_reconcile.cpp app/store/document/math_snapshot.cpp app/store/document/math_document.cpp
app/store/document/document_cache.hpp app/store/document/documents.cpp app/store/document/reconcile.cpp
app/store/document/math_export.cpp app/store/document/topic_reads.cpp app/store/document/question_context.cpp
app/store/store.hpp app/store/store.cpp app/store/records.hpp app/store/records.cpp app/store/copy_check/copy_entry.cpp
app/store/frame/apply.cpp app/service/dispatch.cpp app/service/arms.cpp app/service/arms.hpp app/service/sequences.cpp
app/service/store_calls.cpp app/service/reads.cpp app/service/computations.cpp app/service/topic_runs.hpp
app/service/topic_runs.cpp app/service/guides.cpp app/guides/sequences.hpp app/guides/sequences.cpp app/guides/profile.cpp
frontend/src/notebook/topics/topics.js frontend/src/notebook/topics/SequenceScreen.jsx
frontend/src/notebook/topics/TopicWorkspace.jsx frontend/src/notebook/topics/TopicReview.jsx
frontend/src/notebook/controller.js frontend/src/notebook/mathitems.js frontend/src/notebook/document/DocumentStage.jsx
frontend/src/notebook/document/MathReview.jsx frontend/src/words/topics-en.js frontend/src/words/workspace-en.js
frontend/src/words/guides-en.js frontend/src/use-color-mode.js"
export TOPIC_FILES=$(echo $topic_files)
count layout.md 'in these # files' "files a new topic touches (the page's list, each naming a sequence)" \
  'grep -il sequence $TOPIC_FILES | wc -l'

# Tables and lists of the code.
count layout.md 'the # figure rules' "kinds of plane constructor (its figure rules)" \
  "sed -n '/std::variant<constructor::/,/>;/p' core/geometry/constructor.hpp | grep -o 'constructor::[A-Za-z]*' | wc -l"
# exercises EXPR prints EXPR over the practice table's exercises, e.
exercises() {
  /usr/bin/python3 -c 'import json, sys; e = json.load(open("app/practice/exercises.json"))["exercises"]; print(eval(sys.argv[1]))' "$1"
}
export -f exercises
count layout.md 'time: # exercises in' "exercises of the practice table" "exercises 'len(e)'"
count layout.md 'exercises in # groups' "groups of the practice table" "exercises 'len({x[\"id\"][:3] for x in e})'"
count layout.md 'each of the # slip kinds' "slip kinds with three or more exercises" \
  "exercises 'sum(1 for n in __import__(\"collections\").Counter(x[\"slip\"] for x in e).values() if n >= 3)'"
count layout.md 'each of the # slip kinds' "slip kinds" "grep -o 'kSlipKinds = [0-9]*' core/slip_kinds/kinds.hpp | grep -o '[0-9]*$'"
count layout.md 'of the # themes in their fixed order' "themes in their fixed order" \
  "sed -n '/THEME_ORDER = Object.freeze/,/\]);/p' frontend/src/corrector/common/table.js | grep -c '^  \"'"
count layout.md 'in their fixed order it holds #' "themes written" "ls frontend/src/corrector/common/table/ | grep -vc '^write.js$'"
count layout.md '(# of algebra, 1 of trigonometry)' "themes written of algebra" "grep -l 'domain: \"algebra\"' frontend/src/corrector/common/table/*.js | wc -l"
count layout.md 'with # lessons, one for each' "lessons of the written themes" "grep -h '^      slip:' frontend/src/corrector/common/table/*.js | wc -l"
count layout.md 'one for each of # slips' "slips those lessons train" "grep -h '^      slip:' frontend/src/corrector/common/table/*.js | sort -u | wc -l"
count features.md 'its # rules ("logic-classical-v1")' "rules of the natural-deduction checker" \
  "sed -n '/^constexpr Rule kRules/,/^};/p' core/logic/kernel/rules.cpp | grep -c '^    {'"
count features.md 'The # operations of the profile "connected-algebra-v1"' "operations of \"connected-algebra-v1\"" \
  "/usr/bin/python3 -c 'import json; print(len(json.load(open(\"app/foundation/connected/connected-algebra-v1.json\"))[\"operations\"]))'"
count features.md 'The # integer operations run on it' "integer operations" "sed -n '/^constexpr Entry kOperations/,/^};/p' core/integers/calculate.cpp | grep -c '^    {'"
count features.md 'On screen:** # integer operations' "integer operations on the Numbers screen" \
  "grep -o '\"integer_[a-z_]*\"' frontend/src/notebook/topics/NumbersScreen.jsx | sort -u | wc -l"
count features.md 'certificates, # kinds of checked claim' "kinds of checked integer claim" \
  "grep '^const CLAIMS' frontend/src/notebook/topics/NumbersScreen.jsx | grep -o '\"[A-Za-z]*\"' | wc -l"
count features.md 'All # forms of similar exercises' "forms of similar exercises (frontend/test/lessons-generators.test.js)" \
  "grep -o 'toHaveLength([0-9]*)' frontend/test/lessons-generators.test.js | grep -m1 -o '[0-9]*'"
count features.md 'in each language: # pictures' "help pictures" \
  "/usr/bin/python3 -c 'import json; print(len(json.load(open(\"frontend/src/content/help/pictures/taken.json\"))))'"
count features.md 'pictures, # WebP files' "help pictures' WebP files" "ls frontend/src/content/help/pictures/*.webp frontend/src/content/help/en/pictures/*.webp | wc -l"
count features.md '- # starter scenes.' "starter scenes" "ls frontend/src/corrector/scenes/content/*.jsx | wc -l"
count features.md '- # moments with captions' "moments of the introduction film" \
  "sed -n '/^export const MOMENTS/,/^\]);/p' frontend/src/corrector/intro/film.js | grep -c '^  { say:'"
count features.md 'and a # starter book:' "starter books in each language" "ls -d frontend/src/content/books/pt/*/ | wc -l"
count features.md 'two books of # chapters in each language' "chapters of every starter book, in each language" \
  "for book in frontend/src/content/books/*/b*/; do ls \$book | wc -l; done | sort -u"

# The build.
count building.md 'in unity batches of # sources' "sources per unity batch" "grep -o 'CMAKE_UNITY_BUILD_BATCH_SIZE [0-9]*' CMakeLists.txt | grep -o '[0-9]*$'"
count building.md 'compile in batches of #' "sources per test batch" "grep -o 'UNITY_BUILD_BATCH_SIZE [0-9]*' tests/CMakeLists.txt | grep -o '[0-9]*$'"
count building.md '(`lumaro_app_foundation`) has # sources' "sources of the foundation library" \
  "{ find app/foundation -maxdepth 1 -name '*.cpp'; find app/foundation/records -name '*.cpp'; } | wc -l"
count building.md '17 in one batch and # compiled on their own' "of them compiled on their own" \
  "grep SKIP_UNITY_BUILD_INCLUSION app/foundation/CMakeLists.txt | grep -o '[a-z_]*\.cpp' | wc -l"
count building.md 'one by one, the # sources of the marker' "sources of the marker" "find app/marker -name '*.cpp' | wc -l"
count building.md 'then `app_tests` as # GoogleTest shards' "app_tests shards" "grep -o 'LUMARO_APP_SHARDS [0-9]*' tests/CMakeLists.txt | grep -o '[0-9]*$'"
count building.md 'each runs the damages of every # table' "damaged-copies tests (service_copies_damaged_N)" \
  "grep -o 'LUMARO_DAMAGE_SHARDS [0-9]*' tests/CMakeLists.txt | grep -o '[0-9]*$'"
count building.md 'then the # parts of `bench_broken_peers`' "parts of bench_broken_peers" "grep -o 'LUMARO_BROKEN_PEERS_PART=[^\"]*/[0-9]*' tests/CMakeLists.txt | grep -o '[0-9]*$'"
count building.md 'Vitest runs at least # browser files at once' "browser files Vitest runs at once at the least" \
  "grep -o 'maxWorkers: Math.max([0-9]*' frontend/vite.config.js | grep -o '[0-9]*$'"
count building.md '`tests/fuzz/` holds # fuzz targets' "fuzz targets" "ls tests/fuzz/*_fuzz.cpp | wc -l"
count building.md 'The preset now makes # compile commands' "compile commands of the app preset" \
  "node tools/preset-cache-check.mjs --configure . build/page-counts --differ=desktop/identifier.cpp --differ=desktop/CMakeFiles/lumaro_frontend_files.dir/Unity/unity_0_cxx.cxx | grep -o 'of [0-9]* compile' | grep -o '[0-9]*'"
count building.md 'compile commands, # of them alike in the `notebook` preset' "of them alike in the notebook preset (the compiler cache answers them)" \
  "node tools/preset-cache-check.mjs --configure . build/page-counts --differ=desktop/identifier.cpp --differ=desktop/CMakeFiles/lumaro_frontend_files.dir/Unity/unity_0_cxx.cxx | grep -o '[0-9]* of [0-9]* compile' | grep -o '^[0-9]*'"
count building.md 'ran 58; # now, as `tools/page-counts.sh` counts them' "runs of bench_broken_peers" \
  "node tests/bench/broken-peers.mjs . /nonexistent 2>&1 | grep -c 'not built in /nonexistent'"

# The benchmarks.
count benchmarks.md 'each given `ARGS` (# programs' "benchmark programs" "ls bench/*_bench.cpp | wc -l"
count benchmarks.md 'each of the # programs that start a peer script' "programs that start a peer script" \
  "grep -lE '\\b(run_sympy|SympySession|run_node)\\b' bench/*_bench.cpp | wc -l"
count benchmarks.md '`bench/mathsteps/unexplained.txt` (# distinct steps' "steps listed in bench/mathsteps/unexplained.txt" "grep -v '^#' bench/mathsteps/unexplained.txt | grep -c ."
count benchmarks.md 'a positive count, at most #:' "models of probability_bench (the most --models=N takes)" \
  "grep -o 'kMostModels = [0-9]*' bench/support/options.hpp | grep -o '[0-9]*$'"

if [ $differ -ne 0 ]; then
  echo "page-counts: a count differs from the tree" >&2
  exit 1
fi
echo "page-counts: every count the pages give of the tree holds"

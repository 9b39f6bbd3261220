#!/usr/bin/env bash
# Re-derives the counts that README.md and docs/*.md give of this tree (its
# files, sources, programs, tests, table rows) and prints each beside the
# count the page gives and the command that derives it. Exits 1 when one
# differs, so a page whose count has drifted from the tree is seen.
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
# count PAGE STATED WHAT COMMAND: COMMAND prints the count.
count() {
  local page=$1 stated=$2 what=$3 command=$4 now
  now=$(bash -c "$command" 2>/dev/null | tr -d ' \n')
  if [ "$now" = "$stated" ]; then
    printf 'ok      %6s  %s: %s\n        %s\n' "$now" "$page" "$what" "$command"
  else
    printf 'DIFFERS %6s  %s: %s (the page says %s)\n        %s\n' "${now:-?}" "$page" "$what" "$stated" "$command"
    differ=1
  fi
}

# The files a new topic touches: the grep the page gives, and the files it
# lists, each still there and naming the sequences topic.
count layout.md 95 "files outside the topic's folders that name a sequence" \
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
count layout.md 59 "files a new topic touches (the page's list, each naming a sequence)" \
  'grep -il sequence $TOPIC_FILES | wc -l'

# Tables and lists of the code.
count layout.md 17 "kinds of plane constructor (its figure rules)" \
  "sed -n '/std::variant<constructor::/,/>;/p' core/geometry/constructor.hpp | grep -o 'constructor::[A-Za-z]*' | wc -l"
# exercises EXPR prints EXPR over the practice table's exercises, e.
exercises() {
  /usr/bin/python3 -c 'import json, sys; e = json.load(open("app/practice/exercises.json"))["exercises"]; print(eval(sys.argv[1]))' "$1"
}
export -f exercises
count layout.md 272 "exercises of the practice table" "exercises 'len(e)'"
count layout.md 88 "groups of the practice table" "exercises 'len({x[\"id\"][:3] for x in e})'"
count layout.md 78 "slip kinds with three or more exercises" \
  "exercises 'sum(1 for n in __import__(\"collections\").Counter(x[\"slip\"] for x in e).values() if n >= 3)'"
count layout.md 78 "slip kinds" "grep -o 'kSlipKinds = [0-9]*' core/slip_kinds/kinds.hpp | grep -o '[0-9]*$'"
count layout.md 27 "themes in their fixed order" \
  "sed -n '/THEME_ORDER = Object.freeze/,/\]);/p' frontend/src/corrector/common/table.js | grep -c '^  \"'"
count layout.md 10 "themes written" "ls frontend/src/corrector/common/table/ | grep -vc '^write.js$'"
count layout.md 9 "themes written of algebra" "grep -l 'domain: \"algebra\"' frontend/src/corrector/common/table/*.js | wc -l"
count layout.md 17 "lessons of the written themes" "grep -h '^      slip:' frontend/src/corrector/common/table/*.js | wc -l"
count layout.md 17 "slips those lessons train" "grep -h '^      slip:' frontend/src/corrector/common/table/*.js | sort -u | wc -l"
count features.md 24 "rules of the natural-deduction checker" \
  "sed -n '/^constexpr Rule kRules/,/^};/p' core/logic/kernel/rules.cpp | grep -c '^    {'"
count features.md 16 "operations of \"connected-algebra-v1\"" \
  "/usr/bin/python3 -c 'import json; print(len(json.load(open(\"app/foundation/connected/connected-algebra-v1.json\"))[\"operations\"]))'"
count features.md 12 "integer operations" "sed -n '/^constexpr Entry kOperations/,/^};/p' core/integers/calculate.cpp | grep -c '^    {'"
count features.md 11 "integer operations on the Numbers screen" \
  "grep -o '\"integer_[a-z_]*\"' frontend/src/notebook/topics/NumbersScreen.jsx | sort -u | wc -l"
count features.md 10 "kinds of checked integer claim" \
  "grep '^const CLAIMS' frontend/src/notebook/topics/NumbersScreen.jsx | grep -o '\"[A-Za-z]*\"' | wc -l"
count features.md 96 "forms of similar exercises (frontend/test/lessons-generators.test.js)" \
  "grep -o 'toHaveLength([0-9]*)' frontend/test/lessons-generators.test.js | grep -m1 -o '[0-9]*'"
count features.md 9 "help pictures" \
  "/usr/bin/python3 -c 'import json; print(len(json.load(open(\"frontend/src/content/help/pictures/taken.json\"))))'"
count features.md 36 "help pictures' WebP files" "ls frontend/src/content/help/pictures/*.webp frontend/src/content/help/en/pictures/*.webp | wc -l"
count features.md 3 "starter scenes" "ls frontend/src/corrector/scenes/content/*.jsx | wc -l"
count features.md 11 "moments of the introduction film" \
  "sed -n '/^export const MOMENTS/,/^\]);/p' frontend/src/corrector/intro/film.js | grep -c '^  { say:'"
count features.md 3 "starter books in each language" "ls -d frontend/src/content/books/pt/*/ | wc -l"
count features.md 3 "chapters of every starter book, in each language" \
  "for book in frontend/src/content/books/*/b*/; do ls \$book | wc -l; done | sort -u"

# The build.
count building.md 24 "sources per unity batch" "grep -o 'CMAKE_UNITY_BUILD_BATCH_SIZE [0-9]*' CMakeLists.txt | grep -o '[0-9]*$'"
count building.md 48 "sources per test batch" "grep -o 'UNITY_BUILD_BATCH_SIZE [0-9]*' tests/CMakeLists.txt | grep -o '[0-9]*$'"
count building.md 21 "sources of the foundation library" \
  "{ find app/foundation -maxdepth 1 -name '*.cpp'; find app/foundation/records -name '*.cpp'; } | wc -l"
count building.md 4 "of them compiled on their own" \
  "grep SKIP_UNITY_BUILD_INCLUSION app/foundation/CMakeLists.txt | grep -o '[a-z_]*\.cpp' | wc -l"
count building.md 30 "sources of the marker" "find app/marker -name '*.cpp' | wc -l"
count building.md 4 "app_tests shards" "grep -o 'LUMARO_APP_SHARDS [0-9]*' tests/CMakeLists.txt | grep -o '[0-9]*$'"
count building.md 3 "damaged-copies tests (service_copies_damaged_N)" \
  "grep -o 'LUMARO_DAMAGE_SHARDS [0-9]*' tests/CMakeLists.txt | grep -o '[0-9]*$'"
count building.md 2 "parts of bench_broken_peers" "grep -o 'LUMARO_BROKEN_PEERS_PART=[^\"]*/[0-9]*' tests/CMakeLists.txt | grep -o '[0-9]*$'"
count building.md 3 "browser files Vitest runs at once at the least" \
  "grep -o 'maxWorkers: Math.max([0-9]*' frontend/vite.config.js | grep -o '[0-9]*$'"
count building.md 10 "libFuzzer targets" "ls tests/fuzz/*_fuzz.cpp | wc -l"
count building.md 107 "compile commands of the app preset" \
  "node tools/preset-cache-check.mjs --configure . build/page-counts --differ=desktop/identifier.cpp --differ=desktop/CMakeFiles/lumaro_frontend_files.dir/Unity/unity_0_cxx.cxx | grep -o 'of [0-9]* compile' | grep -o '[0-9]*'"
count building.md 105 "of them alike in the notebook preset (the compiler cache answers them)" \
  "node tools/preset-cache-check.mjs --configure . build/page-counts --differ=desktop/identifier.cpp --differ=desktop/CMakeFiles/lumaro_frontend_files.dir/Unity/unity_0_cxx.cxx | grep -o '[0-9]* of [0-9]* compile' | grep -o '^[0-9]*'"
count building.md 126 "runs of bench_broken_peers" \
  "node tests/bench/broken-peers.mjs . /nonexistent 2>&1 | grep -c 'not built in /nonexistent'"

# The benchmarks.
count benchmarks.md 49 "benchmark programs" "ls bench/*_bench.cpp | wc -l"
count benchmarks.md 17 "programs that start a peer script" \
  "grep -lE '\\b(run_sympy|SympySession|run_node)\\b' bench/*_bench.cpp | wc -l"
count benchmarks.md 144 "steps listed in bench/mathsteps/unexplained.txt" "grep -v '^#' bench/mathsteps/unexplained.txt | grep -c ."
count benchmarks.md 150 "models of probability_bench (the most --models=N takes)" \
  "grep -o 'kMostModels = [0-9]*' bench/support/options.hpp | grep -o '[0-9]*$'"

if [ $differ -ne 0 ]; then
  echo "page-counts: a count differs from the tree" >&2
  exit 1
fi
echo "page-counts: every count the pages give of the tree holds"

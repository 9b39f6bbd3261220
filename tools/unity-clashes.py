#!/usr/bin/env python3
"""Lists the private names that would clash in a unity build.

    tools/unity-clashes.py [build folder, default build/dev]

A unity build (the dev preset) compiles each target's sources in batches, so
sources of one target see each other's anonymous-namespace and `static` names.
Which sources share a batch changes whenever a source is added, so this looks
at every pair of batched sources of a target, not only today's batches: for
each name declared privately in two or more of them within the same named
namespace, it prints the name and the sources, then the fewest sources whose
SKIP_UNITY_BUILD_INCLUSION (beside their target) would part them all. A
target that names its groups of sources itself (lumaro_unity_group, CMake's
UNITY_BUILD_MODE GROUP) has fixed borders, so each of its groups is checked on
its own. The batched sources are read from the unity files of the configured
build folder.

Two declarations of one name do not clash when both are namespace aliases
for the same namespace (`namespace fs = std::filesystem;` in two sources), or
when both are functions whose parameter types differ (overloads): those are
left out. A function and anything else of the same name, two functions with
the same parameter types, and two types or variables of one name clash. (An
overload from another source of the batch compiles, but can be the better
match for a call, a `const char*` one for a string literal meant for a
`std::string_view` one: the tests of both sources are what show that.)

The reading is lexical, not a compiler's: it compares parameter types and
alias targets as written (two spellings of one type are taken as different,
and so are overloads that only a call could show ambiguous), and it cannot see
a `using namespace` or a nested namespace in one source hiding a name another
source means; the build itself shows those. Exits 1 when it finds a clash.
"""
import collections
import itertools
import json
import os
import re
import sys

KEYWORDS = set(
    "if for while switch return sizeof decltype alignof operator static_assert noexcept requires".split())


def without_comments_and_literals(src):
    src = re.sub(r'R"(\w*)\((.*?)\)\1"', '""', src, flags=re.S)
    src = re.sub(r'//[^\n]*', '', src)
    src = re.sub(r'/\*.*?\*/', '', src, flags=re.S)
    src = re.sub(r'"(\\.|[^"\\\n])*"', '""', src)
    return re.sub(r"'(\\.|[^'\\\n])+'", "''", src)


# Words that are a type by themselves, and words that only qualify a type: a
# parameter whose last word is either has no name of its own, nor has one
# whose other words all qualify.
BUILT_IN_TYPES = set(
    "int char long short unsigned signed double float bool void auto wchar_t char8_t char16_t char32_t".split())
QUALIFIERS = set("const volatile struct class enum typename".split())


def top_level_split(text, separator):
    """`text` split at each `separator` outside brackets of any kind."""
    parts, depth, current = [], 0, ''
    for c in text:
        if c in '(<[{':
            depth += 1
        elif c in ')>]}':
            depth -= 1
        if c == separator and depth == 0:
            parts.append(current)
            current = ''
        else:
            current += c
    parts.append(current)
    return parts


def parameter_types(parameters):
    """The types of a parameter list as written, without names or defaults."""
    types = []
    for parameter in top_level_split(parameters, ','):
        parameter = ' '.join(top_level_split(parameter, '=')[0].split())
        if not parameter or parameter == 'void':
            continue
        # A last word after a type is the parameter's name (array bounds kept).
        m = re.match(r'(.*?[\w>*&\]])\s*\b(\w+)\s*((?:\[[^\]]*\])*)$', parameter)
        if m and m.group(2) not in BUILT_IN_TYPES | QUALIFIERS and set(re.findall(r'\w+|\S', m.group(1))) - QUALIFIERS:
            parameter = m.group(1) + m.group(3)
        types.append(re.sub(r'\s*([*&<>,:])\s*', r'\1', parameter))
    return tuple(types)


def declaration(statement):
    """(name, what) of a namespace-scope declaration: what is ('alias', target)
    for a namespace alias, ('function', parameter types) for a function and
    ('other',) for a type or a variable; None when it declares no name."""
    st = ' '.join(statement.split())
    if not st or st.startswith(('using', '#')) or re.match(r'(TEST|TYPED_TEST|INSTANTIATE_|MATCHER)', st):
        return None
    st = re.sub(r'^#.*?(?=\b(?:template|struct|class|enum|const|static|inline|[\w:]+)\b)', '', st)
    m = re.match(r'namespace\s+(\w+)\s*=\s*([\w:]+)$', st)
    if m:
        return m.group(1), ('alias', m.group(2).removeprefix('::'))
    m = re.match(r'(?:template\s*<.*?>\s*)?(?:struct|class|enum(?:\s+class)?|union)\s+(\w+)', st)
    if m:
        return m.group(1), ('other',)
    head = top_level_split(st, '=')[0]
    m = re.search(r'(\w+)\s*\(', head)
    if m and m.group(1) not in KEYWORDS:
        # The parameters: from the name's parenthesis to the one that closes it.
        opened, depth = head.index('(', m.start(1)), 0
        for at in range(opened, len(head)):
            depth += {'(': 1, ')': -1}.get(head[at], 0)
            if depth == 0:
                return m.group(1), ('function', parameter_types(head[opened + 1:at]))
        return m.group(1), ('other',)
    m = re.search(r'(\w+)\s*(?:\[[^\]]*\])?\s*$', head.strip())
    return (m.group(1), ('other',)) if m else None


def clash(first, second):
    """Whether two declarations of one name in one namespace clash."""
    if first[0] == 'alias' and second[0] == 'alias':
        return first[1] != second[1]
    if first[0] == 'function' and second[0] == 'function':
        return first[1] == second[1]
    return True


def private_names(path):
    """(enclosing named namespace, name, what) of each private declaration."""
    src = without_comments_and_literals(open(path, encoding='utf-8').read())
    found, scopes, statement = [], [], ''

    def note():
        at_namespace_scope = all(kind in ('named', 'anonymous') for kind, _ in scopes)
        private = any(kind == 'anonymous' for kind, _ in scopes) or re.match(r'\s*static\b', statement)
        if at_namespace_scope and private:
            declared = declaration(statement)
            if declared:
                found.append(('::'.join(n for kind, n in scopes if kind == 'named'), *declared))

    for c in src:
        if c == '{':
            m = re.search(r'namespace\s*([\w:]*)\s*$', statement)
            if m:
                scopes.append(('named', m.group(1)) if m.group(1) else ('anonymous', ''))
            else:
                note()
                scopes.append(('other', ''))
            statement = ''
        elif c == '}':
            if scopes:
                scopes.pop()
            statement = ''
        elif c == ';':
            note()
            statement = ''
        else:
            statement += c
    return set(found)


def batched_sources(build):
    """(target, group) -> the sources its unity files include; group is None
    for a target's numbered batches, whose borders move as sources come."""
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        entries = json.load(f)
    targets = collections.defaultdict(list)
    for entry in entries:
        m = re.search(r'CMakeFiles/([^/]+)\.dir/Unity/unity_(\w+?)_cxx\.cxx$', entry['file'])
        if not m or not os.path.exists(entry['file']):
            continue
        group = None if m.group(2).isdigit() else m.group(2)
        with open(entry['file'], encoding='utf-8') as f:
            targets[(m.group(1), group)] += re.findall(r'#include "([^"]+\.cpp)"', f.read())
    return targets


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else 'build/dev'
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    targets = batched_sources(build)
    if not targets:
        sys.exit(f'unity-clashes: no unity files in {build} (configure it with -DCMAKE_UNITY_BUILD=ON)')
    clashes_found = False
    for (target, group), sources in sorted(targets.items(), key=lambda item: (item[0][0], item[0][1] or '')):
        # (namespace, name) -> {source: what it declares there}
        holders = collections.defaultdict(lambda: collections.defaultdict(set))
        # Generated sources (in the build folder) hold data, not helpers.
        for source in (s for s in sources if not s.startswith(os.path.abspath(build) + os.sep)):
            for namespace, name, what in private_names(source):
                holders[(namespace, name)][source].add(what)
        clashes = {}
        for key, by_source in holders.items():
            files = set()
            for a, b in itertools.combinations(sorted(by_source), 2):
                if any(clash(x, y) for x in by_source[a] for y in by_source[b]):
                    files |= {a, b}
            if files:
                clashes[key] = files
        if not clashes:
            continue
        clashes_found = True
        print(f'{target}:' if group is None else f'{target}, group {group}:')
        for (namespace, name), files in sorted(clashes.items()):
            shown = ', '.join(sorted(os.path.relpath(f, root) for f in files))
            print(f'  {namespace}::{name}: {shown}')
        # Greedily part every clash, taking first the source in the most clashes.
        parted = set()
        while True:
            left = [files - parted for files in clashes.values() if len(files - parted) > 1]
            if not left:
                break
            parted.add(collections.Counter(f for files in left for f in files).most_common(1)[0][0])
        advice = 'compile on their own' if group is None else 'move to another group'
        print(f'  {advice}: ' + ' '.join(sorted(os.path.relpath(f, root) for f in parted)))
    sys.exit(1 if clashes_found else 0)


if __name__ == '__main__':
    main()

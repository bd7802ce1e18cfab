#!/usr/bin/env python3
"""Applies the renames that clang-tidy's readability-identifier-naming fix-its
found (the YAML files of run-clang-tidy -export-fixes): every declaration and
use of a name out of rule gets the name with its first letter upper-case
(setADRange becomes SetADRange: acronyms stay as they are). A name whose new
form is already the name of a type of the tree (kind() next to the type Kind)
becomes Get<Name> instead. Each replacement is checked against the text
it replaces, so a stale or doubled one changes nothing."""
import collections
import os
import re
import sys

import yaml


TYPE = re.compile(r'\b(?:class|struct|union|enum(?:\s+class)?|using)\s+([A-Z]\w*)')


def types_in(path, cache={}):
    if path not in cache:
        try:
            cache[path] = set(TYPE.findall(open(path, errors='replace').read()))
        except OSError:
            cache[path] = set()
    return cache[path]


def header_types(root, folders):
    """The type names of the headers: of the libraries, and of the tests."""
    library, tests = set(), set()
    for folder in folders:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if name.endswith('.h'):
                    (tests if folder == 'tests' else library).update(
                        types_in(os.path.join(base, name)))
    return library, tests


def new_name(old, suggested, taken):
    if '_' in old.strip('_'):
        return suggested  # snake case: the tool's own CamelCase form
    name = old[0].upper() + old[1:]
    return 'Get' + name if name in taken else name


def main():
    root, fixes_dir = os.path.realpath(sys.argv[1]), sys.argv[2]
    folders = sys.argv[3:]
    library, tests = header_types(root, folders)
    edits = collections.defaultdict(dict)  # file -> offset -> (length, new name)
    for name in sorted(os.listdir(fixes_dir)):
        if not name.endswith('.yaml'):
            continue
        data = yaml.safe_load(open(os.path.join(fixes_dir, name))) or {}
        for diag in data.get('Diagnostics', []):
            if diag.get('DiagnosticName') != 'readability-identifier-naming':
                continue
            message = diag.get('DiagnosticMessage', {})
            replacements = message.get('Replacements') or []
            declared = os.path.realpath(message.get('FilePath', ''))
            if not replacements or not declared.startswith(root + os.sep):
                continue
            # The types a new name may meet: those of every library header,
            # of the declaring file, and of the test headers for a test's.
            taken = library | types_in(declared)
            if declared.startswith(os.path.join(root, 'tests') + os.sep):
                taken |= tests
            offset = message.get('FileOffset', 0)
            with open(declared, 'rb') as f:
                f.seek(offset)
                old = re.match(rb'[A-Za-z_]\w*', f.read(200))
            if not old:
                continue
            old = old.group(0).decode()
            for r in replacements:
                path = os.path.realpath(r['FilePath'])
                if path.startswith(root + os.sep):
                    edits[path][r['Offset']] = (r['Length'], old,
                                                new_name(old, r['ReplacementText'], taken))
    for path, by_offset in edits.items():
        data = open(path, 'rb').read()
        for offset in sorted(by_offset, reverse=True):
            length, old, new = by_offset[offset]
            if data[offset:offset + length].decode(errors='replace') != old:
                continue  # stale, or already renamed
            data = data[:offset] + new.encode() + data[offset + length:]
        open(path, 'wb').write(data)
    print(f'{len(edits)} files renamed in')


if __name__ == '__main__':
    main()

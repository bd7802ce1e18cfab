#!/usr/bin/env python3
"""Writes <out>/compile_commands.json: the build's compile database and, for
the sources it lacks (the fuzz targets, built only by the fuzzing build),
the command of a test source with the file put in its place, so that the
renames reach them too."""
import json
import os
import subprocess
import sys

root, build, out = sys.argv[1:4]
db = json.load(open(os.path.join(build, 'compile_commands.json')))
known = {os.path.realpath(e['file']) for e in db}
template = next(e for e in db if '/tests/storage/' in e['file'])
sources = subprocess.check_output(['git', 'ls-files', '*.cpp'], cwd=root, text=True).split()
for source in sources:
    path = os.path.realpath(os.path.join(root, source))
    if path in known or source.startswith('build'):
        continue
    entry = dict(template)
    entry['file'] = path
    if 'command' in entry:
        entry['command'] = entry['command'].replace(template['file'], path)
    if 'arguments' in entry:
        entry['arguments'] = [path if a == template['file'] else a for a in entry['arguments']]
    db.append(entry)
os.makedirs(out, exist_ok=True)
json.dump(db, open(os.path.join(out, 'compile_commands.json'), 'w'), indent=1)

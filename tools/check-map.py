#!/usr/bin/env python3
# Checks that the source map (Source/Library/README.md) and the Calls: lines of
# the module opening blocks are right. The map: every file, record and table it
# names exists, and every file of Main/ and Main/Windows/ is named. With a build
# directory: every Calls: line names exactly the module files whose functions
# (and, after "reads the records of", whose records) the file's object uses,
# found with the MinGW nm. Prints what is wrong; exit status 1 when anything is.
#   tools/check-map.py [build-dir]
import collections
import glob
import os
import re
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIB = os.path.join(TOP, 'Source', 'Library')
MAIN = os.path.join(LIB, 'Main')
# The modules nearly every file calls; Calls: lines leave them out (their own lines list each other).
BASE = {'HvMemory', 'HvLog', 'HvUseCLib', 'HvChar', 'HvString', 'Windows/HvWinAPI'}
# Headers that hold code of their own (inline functions, templates); a Calls: line names those it includes.
CODE_HEADERS = {'HvMemImgKernel.h', 'HvMemImgSimdRows.h', 'HvMemImgSimdGaussRows.h', 'HvShapeWalk.h', 'HvGraphicsShapeEmit.h', 'HvGraphicsVertexGrid.h', 'HvModelLoaderPose.h',
                'HvByteOrder.h'}
OUTSIDE = [('libjpeg', r'^jpeg_'), ('libpng', r'^png_'),
           ('zlib', r'^(inflate|deflate|crc32|adler32|compress|uncompress|zError)'), ('libtiff', r'^_?TIFF'),
           ('libogg', r'^ogg_'), ('libtheora', r'^th_'), ('libvorbis', r'^(vorbis_|ov_)'),
           ('opusfile', r'^(op_|opus_)'), ('Bullet', r'^_Z.*bt[A-Z]')]

problems = []


def module_files():
    names = glob.glob(os.path.join(MAIN, '*.*')) + glob.glob(os.path.join(MAIN, 'Windows', '*.*'))
    return sorted(os.path.relpath(n, MAIN).replace(os.sep, '/') for n in names)


def stem(name):
    return re.sub(r'\.(cpp|h)$', '', name)


def all_sources():
    text = {}
    for f in module_files():
        with open(os.path.join(MAIN, f), encoding='utf-8', errors='replace') as h:
            text[f] = h.read()
    return text


def defined(ident, sources):
    # A record, table or type counts as there when some file defines it, not only mentions it.
    word = re.escape(ident)
    pattern = re.compile(r'^(?:inline |static |const |constexpr |extern const )*[A-Za-z_][\w:<>]* \*?' + word +
                         r'(?:\[[^\]]*\])?\s*(?:=|;|\{)|^(?:struct|class|using|enum) ' + word + r'\b|^typedef [^;]*\b' + word + r'\b|' +
                         r'^#define ' + word + r'\(|^\s+[A-Z][A-Z0-9_]+ ' + word + r'(?:\[[^\]]*\])?;', re.M)
    return any(pattern.search(s) for s in sources.values())


def check_readme(sources):
    files = module_files()
    stems = {stem(f) for f in files} | set(files)
    covered = set()
    with open(os.path.join(LIB, 'README.md'), encoding='utf-8') as h:
        rows = [l for l in h.read().split('\n') if l.startswith('|') and not l.startswith('|---')][1:]
    for row in rows:
        cells = [c.strip() for c in row.strip().strip('|').split('|')]
        if len(cells) != 4:
            problems.append('map: a row without four cells: ' + row[:60])
            continue
        subsystem, file_cell, record_cell, table_cell = cells
        family = None  # "HvBaseImage<Format>": the short names that follow complete it
        for token in re.findall(r'`([^`]+)`', file_cell):
            if '<' in token:
                family = token.split('<')[0]
                continue
            if token.endswith('*') and token.startswith(('Hv', 'Windows/Hv')):
                hits = {s for s in stems if s.startswith(token[:-1])}
                if not hits:
                    problems.append('map (%s): no file matches %s' % (subsystem, token))
                covered |= hits
                continue
            candidates = [token, 'Windows/' + token]
            if family:
                candidates += [family + token, 'Windows/' + family + token]
            if not token.startswith(('Hv', 'Windows/')):
                candidates += ['HvModelLoader' + token, 'Windows/HvSoundXAudio2' + token]
            hits = [c for c in candidates if c in stems]
            if not hits and not token.startswith(('Hv', 'Windows/Hv')):
                continue  # shader sources, tools, prefixes of function names
            if not hits and glob.glob(os.path.join(LIB, 'Shader', token)):
                continue
            if not hits:
                problems.append('map (%s): no file %s' % (subsystem, token))
            covered |= {stem(h) for h in hits}
        for cell in (record_cell, table_cell):
            for token in re.findall(r'`([^`]+)`', cell):
                for ident in token.split():
                    if ident.startswith('Hv') or ident.startswith('Windows/'):
                        continue
                    if not defined(ident, sources):
                        problems.append('map (%s): nothing defines %s' % (subsystem, ident))
    for f in files:
        if stem(f) not in covered and f not in covered:
            problems.append('map: %s is not named' % f)


def object_graph(build):
    root = os.path.join(build, 'CMakeFiles', 'Harvo.dir', 'Source', 'Library', 'Main')
    owners = collections.defaultdict(set)
    kinds, undefined = {}, {}
    for obj in glob.glob(os.path.join(root, '**', '*.cpp.obj'), recursive=True):
        name = os.path.relpath(obj, root).replace(os.sep, '/')[:-len('.cpp.obj')]
        out = subprocess.run(['x86_64-w64-mingw32-nm', obj], capture_output=True, text=True, check=True).stdout
        undefined[name] = set()
        for line in out.splitlines():
            parts = line.split()
            if len(parts) == 2 and parts[0] == 'U':
                undefined[name].add(parts[1])
            elif len(parts) == 3 and parts[1] in 'TDBR':
                owners[parts[2]].add(name)
                kinds[parts[2]] = parts[1]
    graph = {}
    for name, symbols in undefined.items():
        calls, reads, outside = set(), set(), set()
        for s in symbols:
            owner = owners.get(s)
            if owner and len(owner) == 1 and name not in owner:
                (calls if kinds[s] == 'T' else reads).add(next(iter(owner)))
            elif not owner:
                outside |= {lib for lib, p in OUTSIDE if re.search(p, s)}
        graph[name] = (calls, reads - calls, outside)
    return graph


def listed(part, known):
    # Names of one part of a Calls: line; "Family* (N files)" stands for N called members of the family.
    names, families = set(), []
    for item in re.split(r',\s*', part.strip().rstrip('.')):
        m = re.match(r'^(\S+)\* \((\d+) files\)$', item)
        if m:
            families.append((m.group(1), int(m.group(2))))
        elif item:
            names.add(item)
    for prefix, count in families:
        members = {k for k in known - names if k.startswith(prefix)}
        if len(members) != count:
            return None
        names |= members
    return names


def relative(caller, name):
    # Names in a Calls: line are those the caller's #include lines use: a Windows half writes ../ for Main/.
    if not caller.startswith('Windows/') or name in {lib for lib, _ in OUTSIDE}:
        return name
    return name[len('Windows/'):] if name.startswith('Windows/') else '../' + name


def check_calls(sources, build):
    graph = object_graph(build)
    for f, text in sources.items():
        if not f.endswith('.cpp') or stem(f) not in graph:
            continue
        block = ' '.join(l[2:].strip() for l in re.match(r'(?://[^\n]*\n)*', text).group(0).splitlines())
        m = re.search(r'Calls: (.*?)\.$', block)
        if not m:
            problems.append('%s: the opening block has no Calls: line' % f)
            continue
        calls, reads, outside = graph[stem(f)]
        leave = BASE - {stem(f)} if stem(f) not in BASE else set()
        want_calls = {c for c in calls if c not in leave}
        want_reads = {r for r in reads if r not in leave}
        folder = os.path.dirname(f)
        for inc in re.findall(r'#include "([^"]+)"', text):
            inc = os.path.normpath(os.path.join(folder, inc)).replace(os.sep, '/')
            if inc in CODE_HEADERS:
                want_calls.add(inc)
        want_calls |= outside
        want_calls = {relative(f, c) for c in want_calls}
        want_reads = {relative(f, r) for r in want_reads}
        call_part, _, read_part = m.group(1).partition('; reads the records of ')
        if call_part in ('only the base modules', 'no other module'):
            got_calls = set()
        else:
            got_calls = listed(call_part, want_calls)
        got_reads = listed(read_part, want_reads) if read_part else set()
        if got_calls != want_calls:
            problems.append('%s: Calls: should name %s' % (f, ', '.join(sorted(want_calls)) or 'no module'))
        if got_reads != want_reads:
            problems.append('%s: reads should name %s' % (f, ', '.join(sorted(want_reads)) or 'nothing'))


def main():
    sources = all_sources()
    check_readme(sources)
    if len(sys.argv) > 1:
        check_calls(sources, sys.argv[1])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())

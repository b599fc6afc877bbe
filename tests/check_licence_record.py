#!/usr/bin/env python3
"""Checks TARNGLOAM's (Vorla's) DEP-5 licence record against what it describes, what ships with
it and what the binaries are built from:
- every Files pattern matches at least one file below ROOT;
- every licence named has its text in LICENCES_DIR, and a paragraph of its own in the record
  that carries the text (unless the naming paragraph carries it);
- given BUILD_DIR (a Ninja build): every file of the JUCE tree compiled into the shipped binaries
  (those listed in BUILD_DIR/shipped-binaries.txt, followed through the objects and static
  libraries they link and the files each object was compiled from, as Ninja's deps log has them)
  falls under a paragraph of this record with the licence and copyright that Debian's record of
  the JUCE tree gives it. A component left out of the record falls under the paragraph for our
  own code instead, and fails.
Exits 1, saying what is wrong, when any of these fails.

Usage: check_licence_record.py COPYRIGHT LICENCES_DIR ROOT [BUILD_DIR]
"""
import fnmatch
import os
import subprocess
import sys


def paragraphs(text):
    """Each paragraph as a dict of field name to its lines (the first line's value, then the
    continuation lines as they stand)."""
    result = []
    for block in text.split("\n\n"):
        fields, last = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and last:
                fields[last].append(line)
            elif ":" in line:
                last, _, value = line.partition(":")
                fields[last] = [value.strip()]
        if fields:
            result.append(fields)
    return result


def stanzas(text):
    """(Files patterns, licence synopsis) of each paragraph, in order: Files may run on over
    continuation lines, a License field's first line names the licence and the rest is its text."""
    return [(" ".join(p.get("Files", [""])).split(), p.get("License", [""])[0]) for p in paragraphs(text)]


def licence_names(synopsis):
    return [name.strip() for name in synopsis.replace(" or ", " and ").split(" and ") if name.strip()]


def has_text(lines):
    return any(line.strip() not in ("", ".") for line in lines[1:])


def licence_paragraph_problems(text):
    """A licence named by a Files paragraph without the text there needs a License paragraph of its
    own, with the text."""
    found = paragraphs(text)
    texts = {p["License"][0] for p in found if "Files" not in p and "License" in p and has_text(p["License"])}
    problems = []
    for p in found:
        if "Files" in p and "License" in p and not has_text(p["License"]):
            for name in licence_names(p["License"][0]):
                problem = f"License: {name} has no paragraph with its text in the record"
                if name not in texts and problem not in problems:
                    problems.append(problem)
    return problems


def governing(record, path):
    """The paragraph whose Files patterns match `path` last (DEP-5: the last match wins)."""
    match = None
    for p in record:
        if any(fnmatch.fnmatchcase(path, pattern) for pattern in " ".join(p.get("Files", [""])).split()):
            match = p
    return match


def cache_value(build_dir, name):
    for line in open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8"):
        key, _, value = line.rstrip("\n").partition("=")
        if key.split(":")[0] == name:
            return value
    sys.exit(f"check_licence_record: {name} is not in {build_dir}/CMakeCache.txt")


def ninja(build_dir, *arguments):
    return subprocess.run([cache_value(build_dir, "CMAKE_MAKE_PROGRAM"), "-C", build_dir, "-t", *arguments],
                          check=True, capture_output=True, text=True).stdout.splitlines()


def linked_objects(build_dir, output):
    """The objects linked into `output`: its own, and those of the static libraries it links."""
    objects = []
    for line in ninja(build_dir, "query", output):
        if not line.startswith("    "):
            continue
        entry = line.strip()
        if entry.endswith(".o"):
            objects.append(entry)
        elif entry.startswith("| ") and entry.endswith(".a"):
            objects += linked_objects(build_dir, entry[2:])
    return objects


def compiled_files(build_dir):
    """Every file the shipped binaries were compiled from, as an absolute path."""
    listing = os.path.join(build_dir, "shipped-binaries.txt")
    binaries = [line.strip() for line in open(listing, encoding="utf-8") if line.strip()]
    objects = sorted({o for binary in binaries for o in linked_objects(build_dir, os.path.relpath(binary, build_dir))})
    if not objects:
        sys.exit(f"check_licence_record: Ninja names no objects for {', '.join(binaries)}")
    files = set()
    for line in ninja(build_dir, "deps", *objects):
        if line.startswith("    "):
            files.add(os.path.normpath(os.path.join(build_dir, line.strip())))
        elif line.endswith("deps not found"):
            sys.exit(f"check_licence_record: Ninja has no deps of {line.split(':')[0]}: build {build_dir} first")
    return files


def compiled_in_problems(record, root, build_dir):
    """Each compiled file of the JUCE tree must fall under a paragraph of the record with the
    licence and copyright of Debian's paragraph for it."""
    juce_dir = cache_value(build_dir, "TARNGLOAM_JUCE_DIR")
    debian = paragraphs(open(os.path.join(juce_dir, "debian", "copyright"), encoding="utf-8").read())
    debian = [p for p in debian if "Files" in p]
    problems, seen = [], set()
    juce_files = [f for f in compiled_files(build_dir) if f.startswith(os.path.join(juce_dir, ""))]
    if not juce_files:
        return [f"no file of {juce_dir} is compiled into the shipped binaries: the deps log is not this build's"]
    for path in sorted(juce_files):
        theirs = governing(debian, os.path.relpath(path, juce_dir))
        ours = governing(record, os.path.relpath(path, root))
        wanted = (theirs.get("License", [""])[0], theirs.get("Copyright")) if theirs else None
        got = (ours.get("License", [""])[0], ours.get("Copyright")) if ours else None
        if wanted != got:
            key = " ".join(theirs["Files"]) if theirs else path
            if key not in seen:
                seen.add(key)
                problems.append(f"{os.path.relpath(path, root)} is compiled in; Debian's record gives it "
                                f"{wanted[0] if wanted else 'no paragraph'}, ours {got[0] if got else 'no paragraph'}")
    return problems


def all_files(root):
    for folder, _, files in os.walk(root):
        for name in files:
            yield os.path.relpath(os.path.join(folder, name), root)


def main(copyright_path, licences_dir, root, build_dir=None):
    problems = []
    files = list(all_files(root))
    record = open(copyright_path, encoding="utf-8").read()
    for patterns, licence in stanzas(record):
        for pattern in patterns:
            if not any(fnmatch.fnmatchcase(path, pattern) for path in files):
                problems.append(f"Files: {pattern} matches no file below {root}")
        for name in licence.replace(" or ", " and ").split(" and "):
            name = name.strip()
            text = os.path.join(licences_dir, name)
            if name and not (os.path.isfile(text) and os.path.getsize(text) > 0):
                problems.append(f"License: {name} has no text in {licences_dir}")
    problems += licence_paragraph_problems(record)
    if build_dir:
        problems += compiled_in_problems(paragraphs(record), root, build_dir)
    for problem in problems:
        print(f"check_licence_record: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

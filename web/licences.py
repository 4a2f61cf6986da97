#!/usr/bin/env python3
"""Writes the site's licences.txt: korvane's own licence, then the notices of
everything compiled into korvane.wasm and korvane.js, taken from the very
files the build compiled (so they follow the versions it used).

  licences.py --out FILE --licence LICENSE --emscripten ROOT
              --package SRC NOTICE... [--package SRC NOTICE...]

Each SRC is an unpacked Debian source package; its NOTICE files (relative to
SRC) come first, then its debian/copyright. ROOT is emscripten's own folder,
whose C and C++ runtime ends up in the program too.
"""
import argparse
import os
import re
import textwrap
import sys

RULE = "=" * 78

# The IJG licence asks binary copies to say this in their documentation, in
# these words.
IJG_STATEMENT = "This software is based in part on the work of the Independent JPEG Group."

# Debian's emscripten keeps the project's licence in its copyright file only.
DEBIAN_EMSCRIPTEN_COPYRIGHT = "/usr/share/doc/emscripten/copyright"


def fail(message):
    sys.exit(f"licences.py: {message}")


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().rstrip("\n") + "\n"
    except OSError as e:
        fail(f"cannot read {path}: {e.strerror}")


def section(title, text):
    return f"{RULE}\n{title}\n{RULE}\n\n{text}\n"


def package_version(src):
    """Name and version from the top entry of debian/changelog."""
    first = read(os.path.join(src, "debian", "changelog")).split("\n", 1)[0]
    m = re.match(r"(\S+) \(([^)]+)\)", first)
    if not m:
        fail(f"{src}/debian/changelog does not start with an entry")
    return m.group(1), m.group(2)


def dep5_paragraphs(text):
    return [p for p in re.split(r"\n\s*\n", text) if p.strip()]


def emscripten_licence(root):
    """The licence of emscripten's own runtime code: its LICENSE file, or in
    Debian's package the copyright of Files: * and the Expat licence (the
    project offers MIT or NCSA; MIT is the one taken here)."""
    own = os.path.join(root, "LICENSE")
    if os.path.exists(own):
        return read(own)
    if not os.path.exists(DEBIAN_EMSCRIPTEN_COPYRIGHT):
        fail(f"no licence for emscripten: neither {own} nor {DEBIAN_EMSCRIPTEN_COPYRIGHT}")
    paragraphs = dep5_paragraphs(read(DEBIAN_EMSCRIPTEN_COPYRIGHT))
    files_all = next((p for p in paragraphs if re.match(r"Files:\s*\*\s*\n", p)), None)
    expat = next((p for p in paragraphs if p.startswith("License: Expat\n")), None)
    if not files_all or not expat:
        fail(f"{DEBIAN_EMSCRIPTEN_COPYRIGHT} has no Files: * paragraph or no Expat licence")
    return (f"From {DEBIAN_EMSCRIPTEN_COPYRIGHT}:\n\n{files_all.strip()}\n\n{expat.strip()}\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--licence", required=True)
    parser.add_argument("--emscripten", required=True)
    parser.add_argument("--package", nargs="+", action="append", required=True, metavar=("SRC", "NOTICE"))
    args = parser.parse_args()

    packages = []
    for src, *notices in args.package:
        name, version = package_version(src)
        packages.append((src, name, version, notices))

    root = args.emscripten
    version_file = os.path.join(root, "emscripten-version.txt")
    em_version = read(version_file).strip().strip('"') if os.path.exists(version_file) else "unknown"
    musl = os.path.join(root, "system", "lib", "libc", "musl", "COPYRIGHT")

    names = " and ".join(f"{name} {version}" for _, name, version, _ in packages)
    intro = textwrap.fill(
        "This site is korvane (MIT licence, below): the page, its scripts, the program and its data. "
        f"korvane.wasm also holds compiled copies of {names} (the versions of their Debian source "
        f"packages) and, with korvane.js, the runtime of emscripten {em_version}. Their notices "
        "follow, as their sources give them.", 78)
    parts = [
        f"korvane in the browser: licences\n\n{intro}\n\n{IJG_STATEMENT}\n",
        section("korvane", read(args.licence)),
    ]
    for src, name, version, notices in packages:
        for notice in notices:
            parts.append(section(f"{name} {version}: {notice}", read(os.path.join(src, notice))))
        parts.append(section(f"{name} {version}: debian/copyright",
                             read(os.path.join(src, "debian", "copyright"))))
    parts += [
        section(f"emscripten {em_version}: its runtime in korvane.js and korvane.wasm",
                emscripten_licence(root)),
        section(f"emscripten {em_version}: musl, the C library (system/lib/libc/musl/COPYRIGHT)", read(musl)),
        section(f"emscripten {em_version}: LLVM's libc++, libc++abi and compiler-rt; dlmalloc",
                "libc++, libc++abi and compiler-rt are part of the LLVM Project, under the\n"
                "Apache License v2.0 with LLVM Exceptions (Apache-2.0 WITH LLVM-exception,\n"
                "https://llvm.org/LICENSE.txt). Its exception lets portions of them embedded\n"
                "in a compiled program be redistributed without the conditions of sections\n"
                "4(a), 4(b) and 4(d); they are named here all the same.\n\n"
                "The memory allocator, dlmalloc, was written by Doug Lea and released to the\n"
                "public domain (http://creativecommons.org/publicdomain/zero/1.0/).\n"),
    ]

    text = "\n".join(parts)
    # Written beside and renamed, so a failed run never leaves half a file.
    partial = args.out + ".partial"
    with open(partial, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(partial, args.out)


if __name__ == "__main__":
    main()

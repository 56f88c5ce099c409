#!/usr/bin/python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Reads a package's copyright file as Debian's machine-readable format and
checks what it must say: every file under the MIT licence of the Compass
developers, with the terms of LICENSE word for word, and a paragraph on Qt 6
that names its licences and points to their texts on the system.

    dep5.py COPYRIGHT_FILE LICENSE_FILE
"""
import sys

from debian import copyright as dep5


def words(text):
    return " ".join(text.replace("\n.\n", "\n").split())


def main(copyright_file, licence_file):
    with open(copyright_file, encoding="utf-8") as f:
        document = dep5.Copyright(f, strict=True)
    failures = []

    if document.header.upstream_name != "Compass":
        failures.append(f"Upstream-Name is {document.header.upstream_name!r}")

    for path in ("usr/bin/Compass", "usr/bin/compass-render", "usr/share/man/man1/Compass.1.gz"):
        files = document.find_files_paragraph(path)
        if files is None:
            failures.append(f"no Files paragraph covers {path}")
        elif files.license.synopsis != "MIT" or "The Compass developers" not in files.copyright:
            failures.append(f"{path} is under {files.license.synopsis!r}, {files.copyright!r}")

    licences = {p.license.synopsis: p for p in document.all_license_paragraphs()}
    with open(licence_file, encoding="utf-8") as f:
        terms = f.read()
    terms = terms[terms.index("Permission is hereby granted"):]
    if "MIT" not in licences:
        failures.append("no MIT licence paragraph")
    elif words(licences["MIT"].license.text) != words(terms):
        failures.append("the MIT paragraph's terms are not those of LICENSE")

    qt = [p for name, p in licences.items() if "LGPL-3" in name and "GPL-2" in name]
    if not qt:
        failures.append("no paragraph on Qt's LGPL-3 or GPL-2")
    else:
        text = qt[0].license.text + "\n" + (qt[0].comment or "")
        for needed in ("Qt 6", "dynamically",
                       "/usr/share/common-licenses/LGPL-3", "/usr/share/common-licenses/GPL-2"):
            if needed not in words(text):
                failures.append(f"the Qt paragraph does not say {needed!r}")

    for failure in failures:
        print(f"FAIL: {copyright_file}: {failure}", file=sys.stderr)
    if not failures:
        print(f"{copyright_file}: DEP-5, MIT terms as in LICENSE, Qt 6 paragraph")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))

#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus from the shared URL conformance inputs.

Run once from this folder: ./make_corpus.py ../../../shared/conformance/url/urltestdata.json
Every 22nd case is taken; a case with a base becomes "BASE\\nINPUT", the form the fuzzer
reads as a parse against a base.
"""
import json
import pathlib
import sys

cases = [c for c in json.load(open(sys.argv[1], encoding="utf-8")) if isinstance(c, dict)]
out = pathlib.Path("corpus")
out.mkdir(exist_ok=True)
for number, case in enumerate(cases[::22]):
    text = case["input"] if case["base"] is None else case["base"] + "\n" + case["input"]
    data = text.encode("utf-8", "surrogatepass")
    (out / f"seed-{number:03d}").write_bytes(data)

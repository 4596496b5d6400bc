#!/usr/bin/env python3
"""Writes assets/QuizESP.txt and assets/QuizENG.txt from questions.txt.

Each question file holds 188 records of five lines (question, right answer, three wrong
answers), every line ending in a line feed. The script refuses a table that would break the
files: a wrong count, an empty or overlong text, a repeated question, or a repeated answer
within a record.
"""
import pathlib
import sys

RECORDS = 188
MAX_QUESTION = 110
MAX_ANSWER = 30

here = pathlib.Path(__file__).resolve().parent
root = here.parent.parent


def parse(line_no, line):
    halves = line.split("||")
    if len(halves) != 2:
        sys.exit(f"questions.txt:{line_no}: needs one '||' between the languages")
    records = []
    for half in halves:
        fields = [f.strip() for f in half.split("|")]
        if len(fields) != 5:
            sys.exit(f"questions.txt:{line_no}: needs five fields per language")
        question, answers = fields[0], fields[1:]
        if not all(fields):
            sys.exit(f"questions.txt:{line_no}: empty text")
        if len(question) > MAX_QUESTION:
            sys.exit(f"questions.txt:{line_no}: question over {MAX_QUESTION} characters")
        for a in answers:
            if len(a) > MAX_ANSWER:
                sys.exit(f"questions.txt:{line_no}: answer '{a}' over {MAX_ANSWER} characters")
        if len(set(answers)) != 4:
            sys.exit(f"questions.txt:{line_no}: answers repeat")
        records.append(fields)
    return records


def main():
    es, en = [], []
    text = (here / "questions.txt").read_text(encoding="utf-8")
    for line_no, line in enumerate(text.split("\n"), start=1):
        if not line.strip() or line.startswith("#"):
            continue
        record_es, record_en = parse(line_no, line)
        es.append(record_es)
        en.append(record_en)
    for name, records in (("Spanish", es), ("English", en)):
        if len(records) != RECORDS:
            sys.exit(f"{len(records)} {name} records, need {RECORDS}")
        questions = [r[0] for r in records]
        if len(set(questions)) != len(questions):
            sys.exit(f"a {name} question repeats")
    for name, records in (("QuizESP.txt", es), ("QuizENG.txt", en)):
        body = "".join(field + "\n" for record in records for field in record)
        (root / "assets" / name).write_bytes(body.encode("utf-8"))
        print(f"assets/{name}: {len(records)} records")


main()

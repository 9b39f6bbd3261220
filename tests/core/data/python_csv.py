"""Records how Python's csv module and fractions.Fraction read 200 generated
delimited files, as the table the data import's agreement test reads.

Run once with
    /usr/bin/python3 tests/core/data/python_csv.py > tests/cases/data_csv_python.json
(Python 3.11, standard library only); the tests read the table and never run
Python.

Each file is generated from a fixed seed: comma, semicolon or tab delimiters;
decimal points or decimal commas (Portuguese tables, whose numbers are quoted
when the delimiter is a comma); fields quoted when they hold the delimiter, a
quote, CR or LF, and now and then without need; doubled quotes; LF, CR LF and
lone CR line ends, mixed; a byte order mark; a missing final line end; empty
fields and blank lines. About a quarter of the files carry one defect.

Python reads every file with csv.reader (newline="", doublequote, strict off)
after decoding it as "utf-8-sig". Where the engine must read a file
differently, the table says so with the reason, and the engine's refusal is
expected instead of Python's rows:
  - a record whose width differs from the first record's (a ragged row, or a
    blank line, which Python reads as an empty list and the engine as one
    empty field, in a table of two or more columns);
  - a quote inside an unquoted field, which Python keeps as a character and
    the engine refuses (the generator put it there; csv's strict mode does not
    see it);
  - characters after a closing quote, or a quoted field the input never
    closes: csv's strict mode raises csv.Error for both, with the message kept
    in the table.
Otherwise the expected records are Python's, with every blank line as one
empty field.

Each cell's value is Fraction(text) (the decimal comma turned into a point
first) when the text is number text by the engine's grammar: an optional sign,
digits with at most one decimal mark and at least one digit, an optional
exponent between -32 and 32; or two signed integers around "/". A cell that
Fraction would read but the grammar refuses (spaces around it, an exponent out
of range, the other decimal mark) has no value, and the table names why.
"""
import csv
import io
import json
import random
import re
import sys
from fractions import Fraction

SEED = 20261227
FILES = 200

WORDS = ["Ana", "Rui", "São Paulo", "Lisboa", "coração", "naïve", "€5", "x", "Grün", "🙂", "a b", "NA", "—"]


def number_text(rng, mark):
    form = rng.randrange(9)
    sign = rng.choice(["", "", "-", "+"])
    whole = str(rng.randrange(0, 10 ** rng.randint(1, 12)))
    frac = str(rng.randrange(0, 10 ** rng.randint(1, 9))).zfill(rng.randint(1, 9))
    if form == 0:
        return sign + whole
    if form in (1, 2):
        return sign + whole + mark + frac
    if form == 3:
        return sign + mark + frac
    if form == 4:
        return sign + whole + mark
    if form == 5:
        return sign + whole + mark + frac + rng.choice("eE") + rng.choice(["", "+", "-"]) + str(rng.randint(0, 32))
    if form == 6:
        return sign + whole + "/" + str(rng.randint(1, 10 ** 6))
    if form == 7:
        # Number-like texts that are not number text for the engine.
        return rng.choice([" 7", "7 ", "1e40", "1e-33", "1" + ("." if mark == "," else ",") + "5", "1.2.3", "\u22123",
                           "1_000", "e5", "1e", ".", "inf"])
    return "0" * rng.randint(1, 3) + whole


def field_text(rng, mark, delimiter):
    kind = rng.randrange(10)
    if kind < 5:
        return number_text(rng, mark)
    if kind < 8:
        return rng.choice(WORDS)
    if kind == 8:
        return ""
    # Text that needs quoting.
    return rng.choice(["a" + delimiter + "b", 'say "hi"', "two\nlines", "cr\rinside", "crlf\r\nin", '"', delimiter,
                       " lead", "1" + delimiter + "5"])


def quote(text, delimiter, rng):
    needs = any(c in text for c in (delimiter, '"', "\r", "\n"))
    if needs or rng.random() < 0.08:
        return '"' + text.replace('"', '""') + '"'
    return text


def generate(rng, index):
    delimiter = rng.choice([",", ";", "\t"])
    mark = "," if delimiter == ";" or rng.random() < 0.2 else "."
    header = rng.random() < 0.6
    width = rng.randint(1, 6)
    count = rng.randint(0, 12)
    defect = None
    if index % 4 == 3:
        defect = rng.choice(["ragged", "blank_line", "mid_quote", "after_quote", "unclosed", "space_quote"])
    records = []
    if header:
        records.append([f"h{j}" if rng.random() < 0.8 else rng.choice(WORDS) for j in range(width)])
    for _ in range(count):
        records.append([field_text(rng, mark, delimiter) for _ in range(width)])
    lines = [delimiter.join(quote(f, delimiter, rng) for f in record) for record in records]
    if defect and not lines:
        lines = ["1"]
    if defect == "ragged":
        at = rng.randrange(len(lines))
        lines[at] += delimiter + "extra"
        if len(lines) == 1:
            lines.append("1")
    elif defect == "blank_line":
        if width == 1:
            lines = [l + delimiter + "2" for l in lines] if lines else ["1" + delimiter + "2"]
        lines.insert(rng.randrange(len(lines) + 1) if len(lines) > 1 else 1, "")
    elif defect == "mid_quote":
        at = rng.randrange(len(lines))
        lines[at] = "5\"in" + delimiter + lines[at]
        lines = [l if i == at else "x" + delimiter + l for i, l in enumerate(lines)]
    elif defect == "after_quote":
        at = rng.randrange(len(lines))
        lines[at] = '"ab"c' + delimiter + lines[at]
        lines = [l if i == at else "x" + delimiter + l for i, l in enumerate(lines)]
    elif defect == "space_quote":
        at = rng.randrange(len(lines))
        lines[at] = ' "ab"' + delimiter + lines[at]
        lines = [l if i == at else "x" + delimiter + l for i, l in enumerate(lines)]
    elif defect == "unclosed":
        lines[-1] = lines[-1] + delimiter + '"never closed'
        lines = [l if i == len(lines) - 1 else l + delimiter + "x" for i, l in enumerate(lines)]
    text = ""
    for i, line in enumerate(lines):
        text += line
        if i + 1 < len(lines) or rng.random() < 0.7:
            text += rng.choice(["\n", "\n", "\r\n", "\r"]) if rng.random() < 0.3 else ("\r\n" if index % 3 == 0 else "\n")
    if rng.random() < 0.2:
        text = "\ufeff" + text
    return text, delimiter, mark, header, defect


GRAMMAR = {
    ".": re.compile(r"[+-]?(\d+(\.\d*)?|\.\d+)([eE]([+-]?\d+))?\Z"),
    ",": re.compile(r"[+-]?(\d+(,\d*)?|,\d+)([eE]([+-]?\d+))?\Z"),
}
FRACTION = re.compile(r"[+-]?\d+/\d+\Z")


def value(text, mark):
    """The exact value of a cell as a "n" or "n/d" text, or None, with the
    reason when Fraction would have read it."""
    if FRACTION.match(text):
        return str(Fraction(text)), None
    match = GRAMMAR[mark].match(text)
    if match:
        exponent = match.group(4)
        if exponent is not None and not -32 <= int(exponent) <= 32:
            return None, "exponent outside -32..32"
        return str(Fraction(text.replace(",", "."))), None
    try:
        Fraction(text.replace(",", ".") if mark == "," else text)
    except (ValueError, ZeroDivisionError):
        return None, None
    return None, "Fraction reads it, number text does not (spaces, underscores or the other mark)"


def strict_error(text, delimiter):
    try:
        list(csv.reader(io.StringIO(text, newline=""), delimiter=delimiter, strict=True))
    except csv.Error as error:
        return str(error)
    return None


def main():
    rng = random.Random(SEED)
    cases = []
    for index in range(FILES):
        text, delimiter, mark, header, defect = generate(rng, index)
        body = text[1:] if text.startswith("\ufeff") else text
        rows = list(csv.reader(io.StringIO(body, newline=""), delimiter=delimiter, strict=False))
        records = [row if row else [""] for row in rows]
        case = {"text": text, "delimiter": delimiter, "mark": mark, "header": header}
        strict = strict_error(body, delimiter)
        refusal = None
        if defect in ("mid_quote", "space_quote"):
            refusal = ("A quote must begin a quoted field.", "a quote inside an unquoted field: csv keeps it")
        elif strict is not None and defect == "after_quote":
            refusal = ("Characters follow a closed quoted field.", "csv strict mode: " + strict)
        elif strict is not None and defect == "unclosed":
            refusal = ("Close the quoted field.", "csv strict mode: " + strict)
        elif records and any(len(r) != len(records[0]) for r in records):
            reason = "a blank line reads as one empty field" if any(not r for r in rows) else "ragged records"
            refusal = ("Every logical record must have the same number of fields.", reason)
        if refusal is None and strict is not None:
            raise SystemExit(f"file {index}: csv strict mode refuses an undamaged file: {strict}")
        if refusal is not None:
            case["refused"] = {"code": "invalid_csv", "message": refusal[0], "reason": refusal[1]}
        else:
            width = len(records[0]) if records else 1
            if header and records:
                case["headers"] = records[0]
                records = records[1:]
            else:
                case["headers"] = [f"Column {j + 1}" for j in range(width)]
            case["records"] = records
            values, reasons = [], {}
            for row in records:
                out = []
                for cell in row:
                    v, why = value(cell, mark)
                    out.append(v)
                    if why:
                        reasons[cell] = why
                values.append(out)
            case["values"] = values
            if reasons:
                case["notNumbers"] = reasons
        cases.append(case)
    json.dump(cases, sys.stdout, ensure_ascii=False, indent=0, sort_keys=True)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()

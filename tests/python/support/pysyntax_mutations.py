"""A deterministic corpus of broken Python modules, made by small token-level
edits of real ones: deleting, duplicating or swapping tokens, truncating,
unbalancing brackets and breaking indentation."""
import io
import random
import tokenize

KINDS = ("delete", "duplicate", "swap", "truncate", "unbalance", "indent")

_SKIP = {tokenize.ENDMARKER, tokenize.NL, tokenize.COMMENT, tokenize.ENCODING}


def _tokens(data: bytes):
    toks = []
    for t in tokenize.tokenize(io.BytesIO(data).readline):
        if t.type in _SKIP or t.type in (tokenize.INDENT, tokenize.DEDENT) or not t.string:
            continue
        toks.append(t)
    return toks


def mutate(data: bytes, kind: str, rng: random.Random, toks=None):
    """One mutant of `data`, or None when the file offers nothing to edit."""
    toks = toks if toks is not None else _tokens(data)
    if len(toks) < 3:
        return None
    encoded = data
    # tokenize reads lines split at b"\n" and counts columns in characters
    raw_lines = data.split(b"\n")
    line_starts = [0]
    for line in raw_lines:
        line_starts.append(line_starts[-1] + len(line) + 1)
    decoded = {}

    def byte_col(line, col):
        if line not in decoded:
            decoded[line] = raw_lines[line - 1].decode("utf-8")
        return line_starts[line - 1] + len(decoded[line][:col].encode("utf-8"))

    def span(t):
        return byte_col(*t.start), byte_col(*t.end)

    if kind == "delete":
        b, e = span(rng.choice(toks))
        return encoded[:b] + encoded[e:]
    if kind == "duplicate":
        b, e = span(rng.choice(toks))
        return encoded[:e] + b" " + encoded[b:e] + encoded[e:]
    if kind == "swap":
        i = rng.randrange(len(toks) - 1)
        (b1, e1), (b2, e2) = span(toks[i]), span(toks[i + 1])
        if b2 < e1:
            return None
        return encoded[:b1] + encoded[b2:e2] + encoded[e1:b2] + encoded[b1:e1] + encoded[e2:]
    if kind == "truncate":
        b, _ = span(rng.choice(toks))
        return encoded[:b]
    if kind == "unbalance":
        brackets = [t for t in toks if t.string in "()[]{}"]
        if not brackets:
            return None
        b, e = span(rng.choice(brackets))
        if rng.random() < 0.5:
            return encoded[:b] + encoded[e:]
        return encoded[:b] + encoded[b:e] * 2 + encoded[e:]
    if kind == "indent":
        lines = encoded.split(b"\n")
        indented = [i for i, line in enumerate(lines) if line.startswith((b" ", b"\t")) and line.strip()]
        if not indented:
            return None
        i = rng.choice(indented)
        choice = rng.randrange(3)
        if choice == 0:
            lines[i] = lines[i][1:]
        elif choice == 1:
            lines[i] = b" " + lines[i]
        else:
            lines[i] = lines[i].lstrip()
        return b"\n".join(lines)
    raise ValueError(kind)


def corpus(files, per_file, seed=20240601):
    """(path, kind, mutant) triples, the same for the same inputs."""
    rng = random.Random(seed)
    for path in files:
        data = path.read_bytes()
        try:
            data.decode("utf-8")
        except UnicodeDecodeError:
            continue
        try:
            toks = _tokens(data)
        except (tokenize.TokenError, SyntaxError, IndentationError):
            continue
        for n in range(per_file):
            kind = KINDS[n % len(KINDS)]
            mutant = mutate(data, kind, rng, toks)
            if mutant is not None:
                yield path, kind, mutant

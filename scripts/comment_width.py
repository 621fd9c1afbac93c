#!/usr/bin/env python3
"""The width rule for C++ comments, which clang-format leaves alone (.clang-format: ReflowComments: false, so that
lists, tables and code shown in comments keep their lines): a `//` comment line ends within the column limit.

    scripts/comment_width.py [--check] FILE...

Without --check, each comment line of prose over the width is wrapped in place, with the lines after it in its block
up to a list item's or an indented one's (code shown in a comment), the words refilled to the width. With --check,
nothing is written: each comment line over the width is named ("path:line: a comment of N columns, over the width of
120"), and the status is 1 if any is. A line it cannot wrap (code shown in a comment, a word longer than the width,
a comment after code) is named in both modes, to be shortened by hand. scripts/format.sh runs it after clang-format,
and scripts/copy-model-exchange.py wraps what a longer name lengthened with it.
"""

import re
import sys

WIDTH = 120  # .clang-format's ColumnLimit

# A line of a comment block of prose: its indent and its text ("    // text").
COMMENT = re.compile(r"^( *)// (\S.*)$")
# A line that holds a comment at all (after code too), for the check.
ANY_COMMENT = re.compile(r"^\s*//|\s//(\s|$)")
# A comment's text that starts a list item, which begins a block of its own.
LIST_ITEM = re.compile(r"(- |\d+\. )")


def wrap_comments(text, keep_whole=()):
    """`text` with each prose comment line beyond the width wrapped, with the lines after it in its block (a paragraph,
    or a list item with its hanging lines) up to the next item's: the words refilled to the width, a list item's
    lines hanging under its text. Each text of `keep_whole` stays on one line."""
    joined = {phrase: phrase.replace(" ", "\0") for phrase in keep_whole}
    for phrase, whole in joined.items():
        text = text.replace(phrase, whole)
    lines, out, i = text.split("\n"), [], 0
    while i < len(lines):
        found = COMMENT.match(lines[i])
        if not found or len(lines[i]) <= WIDTH:
            out.append(lines[i])
            i += 1
            continue
        indent, words = found.group(1), found.group(2).split()
        item = LIST_ITEM.match(found.group(2))
        hang = " " * len(item.group(1)) if item else ""
        # The lines that go on with this block: a paragraph's next prose line, or a list item's hanging one.
        more = re.compile(rf"^{indent}// {hang}(\S.*)$")
        i += 1
        while i < len(lines):
            next_line = more.match(lines[i])
            if not next_line or LIST_ITEM.match(next_line.group(1)):
                break
            words += next_line.group(1).split()
            i += 1
        line, prefix = "", f"{indent}// "
        for word in words:
            if line and len(prefix) + len(line) + 1 + len(word) > WIDTH:
                out.append(f"{prefix}{line}")
                line, prefix = word, f"{indent}// {hang}"
            else:
                line = f"{line} {word}" if line else word
        out.append(f"{prefix}{line}")
    text = "\n".join(out)
    for phrase, whole in joined.items():
        text = text.replace(whole, phrase)
    return text


def long_comment_lines(text):
    """The (line number, width) of each line of `text` over the width that holds a `//` comment outside a raw string."""
    found, in_raw = [], None
    for number, line in enumerate(text.split("\n"), 1):
        code = line
        if in_raw is not None:
            end = code.find(in_raw)
            if end < 0:
                continue
            code, in_raw = code[end + len(in_raw):], None
        # A raw string literal opened on this line and not closed on it hides the lines up to its close.
        for opened in re.finditer(r'R"([^(\s]*)\(', code):
            if code.find(f'){opened.group(1)}"', opened.end()) < 0:
                in_raw = f'){opened.group(1)}"'
                code = code[:opened.start()]
                break
        if len(line) > WIDTH and ANY_COMMENT.search(re.sub(r'"(\\.|[^"\\])*"', '""', code)):
            found.append((number, len(line)))
    return found


def main(arguments):
    check = arguments[:1] == ["--check"]
    paths = arguments[1:] if check else arguments
    over = 0
    for path in paths:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if not check:
            wrapped = wrap_comments(text)
            if wrapped != text:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(wrapped)
                text = wrapped
        for number, width in long_comment_lines(text):
            print(f"{path}:{number}: a comment of {width} columns, over the width of {WIDTH}"
                  + ("" if check else " that cannot be wrapped: shorten it"))
            over += 1
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

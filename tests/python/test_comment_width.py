"""scripts/comment_width.py, the width rule of C++ comments that clang-format leaves alone (scripts/format.sh runs it
after clang-format, `--check` in the code_style test): a comment line over the width is refused by the check; the
apply mode wraps prose and names what it cannot wrap."""

import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "comment_width.py"
WORDS = " ".join(f"word{i}" for i in range(40))  # about 280 columns of prose


def run(path, *options):
    return subprocess.run([sys.executable, str(SCRIPT), *options, str(path)], capture_output=True, text=True,
                          timeout=60)


@pytest.mark.parametrize("text, refused", [
    (f"// {WORDS}\n", [1]),
    (f"int x;\n    // {WORDS}\n", [2]),
    (f"int x = 1;  // {WORDS}\n", [1]),  # after code
    (f"//     code_shown(in, a, comment, {WORDS});\n", [1]),
    ("// " + "é" * 117 + "\n", []),  # 120 columns, more bytes
    ("// " + "x" * 118 + "\n", [1]),
    # No comment: a long string or raw string (with "//" in it), or code, is clang-format's.
    (f'const char* s = "// {WORDS}";\n', []),
    (f'auto s = R"(\n// {WORDS}\n)";\nint y;\n', []),
    (f'auto s = R"x(a)x"; auto t = R"(\n// {WORDS}\n)"; // short\n', []),
])
def test_the_check_refuses_each_comment_line_over_the_width(tmp_path, text, refused):
    source = tmp_path / "a.h"
    source.write_text(text)
    done = run(source, "--check")
    assert done.returncode == (1 if refused else 0), done.stdout
    assert [int(line.split(":")[1]) for line in done.stdout.splitlines()] == refused
    assert source.read_text() == text  # the check writes nothing


def test_prose_is_wrapped_with_its_block_and_what_cannot_be_wrapped_is_named(tmp_path):
    source = tmp_path / "a.cpp"
    source.write_text(f"    // {WORDS}\n    // and the rest of its paragraph.\n"
                      f"    // - an item {WORDS}\n    //   its hanging line.\n    // - the next item.\n"
                      f"//     code_shown({WORDS});\nint x;\n")
    done = run(source)
    lines = source.read_text().splitlines()
    code = lines.index(f"//     code_shown({WORDS});")
    named = f"{source}:{code + 1}: a comment of {len(WORDS) + 20} columns, over the width of 120"
    assert done.returncode == 1
    assert done.stdout.splitlines() == [named + " that cannot be wrapped: shorten it"]
    assert all(len(line) <= 120 for line in lines[:code])
    item = next(at for at, line in enumerate(lines) if line.startswith("    // - an item"))
    assert " ".join(line.removeprefix("    // ") for line in lines[:item]) == WORDS + " and the rest of its paragraph."
    assert all(line.startswith("    //   ") for line in lines[item + 1:code - 1])
    assert " ".join(line.strip().removeprefix("// ").strip() for line in lines[item:code - 1]) == (
        f"- an item {WORDS} its hanging line.")
    assert lines[code - 1] == "    // - the next item."
    assert run(source, "--check").stdout.splitlines() == [named]

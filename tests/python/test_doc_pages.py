"""The README and the user pages its map links: no table cell is longer than a short paragraph (each one over the
limit is named by its file, line and column, so that its detail moves under the table), and every link between them
reaches a page and a heading that exist."""

import pathlib
import re

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
LIMIT = 300  # characters of a table cell: a short paragraph


def user_pages():
    """README.md and the pages of docs/ its map links, in the map's order."""
    readme = ROOT / "README.md"
    links = re.findall(r"\]\((docs/[\w.-]+\.md)\)", readme.read_text(encoding="utf-8").split("\n## Map\n", 1)[1])
    return [readme] + [ROOT / link for link in links]


def prose_lines(path):
    """(number, line) of each line of the page outside fenced and indented code blocks."""
    fenced = False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced and not line.startswith("    "):
            yield number, line


def long_cells(path, root):
    """Each table cell of the page over the limit, as "file:line:column: ..." (its column that of its first
    character); a cell ends at a bar that is not escaped, as the table's renderer reads it."""
    found = []
    for number, line in prose_lines(path):
        if not line.startswith("|"):
            continue
        bars = [at for at, character in enumerate(line) if character == "|" and line[at - 1:at] != "\\"]
        for start, end in zip(bars, bars[1:]):
            cell = line[start + 1:end]
            if len(cell.strip()) > LIMIT:
                column = start + 2 + len(cell) - len(cell.lstrip())
                found.append(f"{path.relative_to(root)}:{number}:{column}: a table cell of {len(cell.strip())} "
                             f"characters, over {LIMIT}: {cell.strip()[:60]}...")
    return found


LONG = "word " * 61  # 305 characters


@pytest.mark.parametrize("row, columns", [
    ("| a | b |", []),
    (f"| a | {LONG} |", [7]),
    (f"|{LONG}| b |", [2]),
    (f"| a | {'x' * LIMIT} |", []),  # at the limit
    ("| a | " + "y \\| " * 80 + " |", [7]),  # escaped bars stay inside the cell
    ("| a | " + "y | " * 80 + " |", []),  # bars that are not escaped make short cells of it
    (f"```\n| a | {LONG} |\n```", []),  # a code block's line is no table row
    (f"    | a | {LONG} |", []),
])
def test_a_cell_over_the_limit_is_named_by_its_file_line_and_column(tmp_path, row, columns):
    page = tmp_path / "page.md"
    page.write_text(f"# A page\n\n| head | head |\n|---|---|\n{row}\n", encoding="utf-8")
    found = long_cells(page, tmp_path)
    assert [int(named.split(":")[2]) for named in found] == columns, found
    assert all(named.startswith("page.md:5:") for named in found), found


def test_no_table_cell_of_the_readme_and_its_pages_is_over_a_short_paragraph():
    pages = user_pages()
    assert len(pages) > 1 and all(page.is_file() for page in pages), pages
    found = [named for page in pages for named in long_cells(page, ROOT)]
    assert not found, "table cells to shorten (their detail as paragraphs under the table):\n" + "\n".join(found)


def anchors(path):
    """The anchors of the page's headings, as the renderer makes them (a repeated one numbered)."""
    made = []
    seen = {}
    for _, line in prose_lines(path):
        heading = re.match(r"#+ (.*)", line)
        if heading:
            slug = re.sub(r"[^\w\- ]", "", heading.group(1).lower()).replace(" ", "-")
            made.append(f"{slug}-{seen[slug]}" if slug in seen else slug)
            seen[slug] = seen.get(slug, 0) + 1
    return made


def test_each_link_of_the_readme_and_its_pages_reaches_a_page_and_heading_and_each_page_links_back():
    broken = []
    for page in user_pages():
        text = "\n".join(line for _, line in prose_lines(page))
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"\w+://", target):
                continue
            path, _, anchor = target.partition("#")
            reached = (page.parent / path).resolve() if path else page
            if not reached.is_file() or (anchor and anchor not in anchors(reached)):
                broken.append(f"{page.relative_to(ROOT)}: {target}")
        if page.name != "README.md" and "](../README.md" not in text:
            broken.append(f"{page.relative_to(ROOT)}: no link back to the README")
    assert not broken, "\n".join(broken)

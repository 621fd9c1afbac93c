"""Backtests in a notebook executed headlessly in a real kernel: the README's first strategy in the notebook form it
gives (`await main()`), then two more runs in cells of their own, each run's prints and ERROR lines under the cell
that ran it. The runs replay generated candles (no service)."""

import pathlib
import textwrap

import nbformat
from nbclient import NotebookClient

README = pathlib.Path(__file__).resolve().parents[3] / "README.md"
CELL_LIMIT = 120  # seconds; each cell takes about one


def first_strategy_in_notebook_form():
    """The README's first strategy as the README says a cell writes it: its last line `await main()`."""
    after = README.read_text().split("Save this as `first_strategy.py`:\n\n", 1)[1]
    lines = []
    for line in after.splitlines():
        if line.strip() and not line.startswith("    "):
            break
        lines.append(line[4:])
    code = textwrap.dedent("\n".join(lines)).rstrip()
    assert code.endswith("asyncio.run(main())"), code[-200:]
    return code[: -len("asyncio.run(main())")] + "await main()"


NOTING = """
class Noting(Strategy):
    def __init__(self, name, raising=False):
        self.name, self.raising = name, raising
    async def on_candle_closed(self, trader, topic, symbol, data):
        print(f"candle of the {self.name} run")
        if self.raising:
            raise ValueError(f"planted in the {self.name} run")

async def run(strategy):
    rt = await runtime.Runtime.connect(config, strategy)
    await rt.start()
"""


def texts(cell):
    return "".join(output.get("text", "") for output in cell.outputs if output.get("output_type") == "stream")


def test_each_run_of_a_notebook_shows_its_prints_and_errors_under_its_own_cell(tmp_path):
    cells = [
        "from kestrelon import _testing\n_testing.use_test_services(1440)\n"
        "import logging\nlogging.basicConfig(level=logging.WARNING)",
        first_strategy_in_notebook_form(),
        NOTING,
        'await run(Noting("second"))',
        'await run(Noting("third", raising=True))',
    ]
    notebook = nbformat.v4.new_notebook(cells=[nbformat.v4.new_code_cell(cell) for cell in cells])
    NotebookClient(notebook, timeout=CELL_LIMIT, kernel_name="python3", resources={"metadata": {"path": str(tmp_path)}}).execute()
    first, second, third = (texts(notebook.cells[i]) for i in (1, 3, 4))
    assert "candle of the" not in first, first
    assert "candle of the second run" in second and "third" not in second, second
    assert "candle of the third run" in third and "second" not in third, third
    assert "An error occurred while calling Python's `on_candle_closed` handler: ValueError: planted in the third run" \
        in third, third
    assert (tmp_path / "performance.json").exists()

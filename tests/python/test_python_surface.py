"""What Python tools see of the module: real signatures for `inspect` and help(), a one-line description of
every public method, and type stubs beside the module that parse and name every public class."""

import ast
import inspect
import pydoc
from pathlib import Path

import pytest

import kestrelon
from kestrelon import models as m, runtime

EMPTY = inspect.Parameter.empty

# (callable, [(parameter, default)]); a default of EMPTY marks a required parameter.
SIGNATURES = [
    (runtime.Runtime.connect, [("_config", EMPTY), ("py_strategy", EMPTY)]),
    (runtime.Runtime.start, [("self", EMPTY)]),
    (runtime.DataSourceResult.new, []),
    (runtime.DataSourceResult.candles, [("self", EMPTY)]),
    (runtime.DataSourceResult.new().candles, []),
    (runtime.StrategyTrader.open, [("self", EMPTY), ("symbol", EMPTY), ("side", EMPTY), ("quantity", EMPTY),
                                   ("limit", None), ("take_profit", None), ("stop_loss", None)]),
    (runtime.StrategyTrader.order, [("self", EMPTY), ("params", EMPTY)]),
    (runtime.StrategyTrader.cancel, [("self", EMPTY), ("id", EMPTY), ("symbol", EMPTY)]),
    (runtime.StrategyTrader.close, [("self", EMPTY), ("side", EMPTY), ("quantity", EMPTY), ("symbol", EMPTY)]),
    (runtime.StrategyTrader.get_current_available_balance, [("self", EMPTY), ("symbol", EMPTY)]),
    (runtime.StrategyTrader.get_current_price, [("self", EMPTY), ("symbol", EMPTY)]),
    (runtime.StrategyTrader.position, [("self", EMPTY), ("symbol", EMPTY)]),
    (runtime.StrategyTrader.continue_permutations, [("self", EMPTY), ("permutation_id", None),
                                                    ("permutation_params", None)]),
    (m.Symbol, [("base", EMPTY), ("quote", EMPTY)]),
    (m.OrderParams, [("side", EMPTY), ("quantity", EMPTY), ("symbol", EMPTY), ("limit", None), ("stop", None),
                     ("reduce", None), ("market_price", None)]),
    (m.OrderBookSubscriptionParams, [("depth", EMPTY), ("speed", None), ("extra_params", None)]),
    (m.RuntimeConfig, [(name, EMPTY) for name in ("mode", "exchange", "datasource_topics", "candle_topics",
                                                 "hedge_mode", "active_order_interval")]
     + [(name, None) for name in ("permutation_id", "api_key", "api_secret", "exchange_keys", "initial_capital",
                                  "start_time", "end_time", "data_count", "secret_id", "access_token")]),
]


@pytest.mark.parametrize("function, expected", SIGNATURES, ids=lambda v: getattr(v, "__qualname__", ""))
def test_inspect_reads_names_and_defaults(function, expected):
    parameters = inspect.signature(function).parameters.values()
    assert [(p.name, p.default) for p in parameters] == expected


def test_every_public_method_has_a_one_line_description():
    for cls in (runtime.Runtime, runtime.DataSourceResult, runtime.StrategyTrader):
        for name, member in vars(cls).items():
            if name.startswith("_") or isinstance(member, property):
                continue
            doc = getattr(cls, name).__doc__
            assert doc and "\n" not in doc.strip(), (cls.__name__, name)


def test_help_shows_the_signatures():
    text = pydoc.render_doc(runtime.StrategyTrader, renderer=pydoc.plaintext)
    assert "open(self, /, symbol, side, quantity, limit=None, take_profit=None, stop_loss=None)" in text
    assert "connect(_config, py_strategy)" in pydoc.render_doc(runtime.Runtime, renderer=pydoc.plaintext)


def test_cancel_says_it_takes_the_client_order_id_in_help_and_the_stub():
    assert "client order id" in runtime.StrategyTrader.cancel.__doc__
    tree = ast.parse((STUB_DIR / "runtime.pyi").read_text())
    [trader] = [n for n in tree.body if isinstance(n, ast.ClassDef) and n.name == "StrategyTrader"]
    [cancel] = [n for n in trader.body if isinstance(n, ast.FunctionDef) and n.name == "cancel"]
    assert "client order id" in ast.get_docstring(cancel)


def test_calls_through_the_signatures_keep_their_argument_errors():
    with pytest.raises(TypeError) as error:
        runtime.Runtime.connect()
    assert str(error.value) == "Runtime.connect() missing 2 required positional arguments: '_config' and 'py_strategy'"
    with pytest.raises(TypeError) as error:
        m.Symbol("BTC", quote=1)
    assert str(error.value).startswith("argument 'quote': ")
    with pytest.raises(TypeError):
        runtime.DataSourceResult.new().candles(1)


STUB_DIR = Path(kestrelon.__file__).parent / "kestrelon"


@pytest.mark.parametrize("module", ["models", "runtime", "trader"])
def test_stubs_parse_and_define_every_public_class(module):
    tree = ast.parse((STUB_DIR / f"{module}.pyi").read_text())
    classes = {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}
    public = getattr(kestrelon, module).__all__
    assert sorted(set(public) - set(classes)) == []
    for name in public:
        assert ast.get_docstring(classes[name]), name


def test_stubs_of_the_package_and_the_connect_signature():
    assert (STUB_DIR / "py.typed").exists()
    ast.parse((STUB_DIR / "__init__.pyi").read_text())
    tree = ast.parse((STUB_DIR / "runtime.pyi").read_text())
    [runtime_class] = [n for n in tree.body if isinstance(n, ast.ClassDef) and n.name == "Runtime"]
    [connect] = [n for n in runtime_class.body if isinstance(n, ast.FunctionDef) and n.name == "connect"]
    assert [a.arg for a in connect.args.args] == ["_config", "py_strategy"]
    assert "RuntimeConfig" in ast.unparse(connect.args.args[0].annotation)

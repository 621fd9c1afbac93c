"""Writes the type stubs of the extension module with nanobind's stub generator.

    python3 scripts/generate_stubs.py <directory holding the built module> <output directory>

The output directory receives kestrelon/__init__.pyi, kestrelon/models.pyi, kestrelon/runtime.pyi,
kestrelon/trader.pyi and kestrelon/py.typed. Beside the extension module (which Python's import prefers over the
directory) they are what IDEs and type checkers read.

These things are set up in this process only, before the generator looks at the module:
- every class carries the module name "builtins" at run time; here it gets the submodule that offers it, so the
  stubs define each class in its module and refer to it across modules by that name;
- methods that bind their own arguments sit behind built-in wrappers that carry their text signature; the
  generator is shown the nanobind functions beneath, whose typed signatures it reads;
- the classes have no documentation string at run time; the stubs get the one-line descriptions below;
- constructors carry `__signature__` for `inspect`; the stubs have their typed `__init__` instead;
- `ActiveOrder` and `ActiveOrderParams`, which no module holds (instances reach `on_active_order_interval` only),
  are put in kestrelon.models, so the stubs can name what that handler receives.

What the module cannot say the generator writes: an unhashable class (`__hash__` None) gets
`__hash__: ClassVar[None]`, as the standard library's stubs declare it, `__all__` is a `list[str]`, and what
stub_patterns.txt beside this script holds (the strategy's Protocols) is added to its module. The stubs check clean
under mypy and pyright, strict (tests/python/test_type_check.py).
"""

import inspect
import sys
from pathlib import Path

PATTERNS = Path(__file__).with_name("stub_patterns.txt")

CLASS_DESCRIPTIONS = {
    "models": {
        "Exchange": "An exchange market (exchange and product kind).",
        "Environment": "The environment of an exchange: mainnet, testnet or demo.",
        "OrderSide": "The side of an order: buy or sell.",
        "OrderType": "The type of an order: market or limit.",
        "OrderStatus": "The life-cycle state of an order.",
        "TimeInForce": "How long an order stays active.",
        "PositionSide": "The side of a position.",
        "PositionMargin": "The margin mode of a position.",
        "Interval": "A candle interval.",
        "Direction": "Which way a stop whose trigger is the price it is placed at fires (one above the price fires on "
                     "a rise to it, one below on a fall, whatever its direction).",
        "RuntimeMode": "How a run trades: backtest, paper, live or live on testnet.",
        "OrderSizeUnit": "The unit in which an order size is given.",
        "ExchangeConfig": "An exchange market and its environment.",
        "OrderBookSubscriptionParams": "Settings of an order-book subscription.",
        "Symbol": "A trading pair: base and quote currency.",
        "Candle": "One candle of a symbol's price history.",
        "Trade": "A trade reported by an exchange (on_trade receives an OpenedTrade, not this).",
        "OrderResponse": "The exchange's answer to placing or cancelling an order.",
        "OrderUpdate": "A change of state of an order.",
        "Position": "The long and short position in a symbol.",
        "PositionData": "One side of a position: quantity and average price.",
        "ExchangePosition": "A position as the exchange reports it.",
        "Balance": "The balance of one coin of an account.",
        "Order": "An order as the exchange reports it.",
        "Level": "One price level of an order book.",
        "LocalOrderBookUpdate": "A snapshot of an order book kept locally.",
        "OrderSize": "An order size with its unit.",
        "RuntimeConfig": "The configuration of a run, checked when constructed.",
        "StopParams": "The trigger of a stop order.",
        "OrderParams": "The parameters of an order placed with StrategyTrader.order.",
        "OpenedTrade": "A fill of one of the strategy's orders, as on_trade receives it in every mode.",
        "FloatWithTime": "A value with its time.",
        "CopyTradeUpdate": "An update of a copy-trading position.",
    },
    "runtime": {
        "Runtime": "A run of a strategy; made with Runtime.connect and driven with start().",
        "DataSourceResult": "Candles grouped by interval.",
        "StrategyTrader": "The strategy's handle on its run, passed to every handler.",
    },
    "trader": {
        "Trader": "Direct access to one exchange account; made with Trader.connect.",
    },
}
# Classes of kestrelon.models in the stubs only: at run time no module holds them, so they cannot be imported.
STUB_ONLY_DESCRIPTIONS = {
    "ActiveOrderParams": "What an active order was opened with (in the stubs only: not importable).",
    "ActiveOrder": "An open order of the strategy, as on_active_order_interval gets it (in the stubs only).",
}


def prepare(kestrelon):
    for module_name, descriptions in CLASS_DESCRIPTIONS.items():
        module = getattr(kestrelon, module_name)
        if sorted(descriptions) != sorted(module.__all__):
            raise SystemExit(f"generate_stubs: the descriptions of kestrelon.{module_name} do not match its classes")
        for class_name, description in descriptions.items():
            cls = getattr(module, class_name)
            cls.__module__ = f"kestrelon.{module_name}"
            cls.__doc__ = description
            if "__signature__" in cls.__dict__:  # read by inspect at run time; the stub has the typed __init__
                delattr(cls, "__signature__")
    for class_name, description in STUB_ONLY_DESCRIPTIONS.items():
        cls = type(kestrelon._testing.new(class_name))
        cls.__module__ = "kestrelon.models"
        cls.__doc__ = description
        setattr(kestrelon.models, class_name, cls)
    for owner, name, function in kestrelon._native_functions:
        setattr(owner, name, function)


def stub_generator_class():
    from nanobind.stubgen import StubGen

    class KestrelonStubGen(StubGen):
        # nanobind functions take the module name of their class when they are made ("builtins" here): taken
        # for aliases of another module's functions, they would be left out of the class.
        def put_function(self, fn, name=None, parent=None):
            if type(fn).__module__ == "nanobind" and parent is not None:
                return self.put_nb_func(fn, name)
            return super().put_function(fn, name, parent)

        # `__hash__ = None` (an unhashable class) as the standard library's stubs write it: the checkers take a
        # plain None for a wrong override of object.__hash__. `__all__` as the list of names it is.
        def put_value(self, value, name, parent=None, abbrev=True):
            if name == "__hash__" and value is None and isinstance(parent, type):
                self.write_ln(f"__hash__: {self.bind('typing', 'ClassVar')}[None]  # type: ignore[assignment]\n")
                return
            if name == "__all__" and inspect.ismodule(parent):
                self.write_ln(f"__all__: list[str] = {value!r}")
                return
            return super().put_value(value, name, parent, abbrev)

    return KestrelonStubGen


def main():
    module_dir, output_dir = Path(sys.argv[1]), Path(sys.argv[2])
    sys.path.insert(0, str(module_dir))
    import kestrelon

    StubGen = stub_generator_class()
    from nanobind.stubgen import load_pattern_file
    patterns = load_pattern_file(str(PATTERNS))

    prepare(kestrelon)
    package_dir = output_dir / "kestrelon"
    package_dir.mkdir(parents=True, exist_ok=True)
    for module_name, file_name in (("", "__init__.pyi"), ("models", "models.pyi"), ("runtime", "runtime.pyi"),
                                   ("trader", "trader.pyi")):
        module = getattr(kestrelon, module_name) if module_name else kestrelon
        generator = StubGen(module, include_docstrings=True, include_internal_imports=True, patterns=patterns)
        generator.put(module)
        text = generator.get()
        compile(text, file_name, "exec")  # a stub that does not parse fails the build
        (package_dir / file_name).write_text(text)
    (package_dir / "py.typed").write_text("")
    unused = [pattern.query.pattern for pattern in patterns if pattern.matches == 0]
    if unused:
        raise SystemExit(f"generate_stubs: patterns of {PATTERNS.name} that matched nothing: {unused}")


if __name__ == "__main__":
    main()

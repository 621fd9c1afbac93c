import datetime as dt
import json

import pytest

from conftest import utc
from kestrelon import _testing, models as m

CANDLE = "candles-1m-BTC/USDT-bybit_linear"


def config(mode=m.RuntimeMode.Backtest, datasource_topics=(), candle_topics=(), **kwargs):
    return m.RuntimeConfig(mode, m.Exchange.BybitLinear, list(datasource_topics), list(candle_topics), False, 1,
                           **kwargs)


def test_defaults_and_text():
    c = config()
    assert (c.api_key, c.api_secret, c.permutation_id, c.initial_capital) == (
        "none", "none", "default_permutation", 10000.0)
    assert all(getattr(c, name) is None for name in
               ("exchange_keys", "start_time", "end_time", "data_count", "secret_id", "access_token"))
    assert c.datasource_topics == [] and c.candle_topics == []
    assert repr(c) == (
        '{"exchange":"bybit_linear","datasourceTopics":[],"initialCapital":10000.0,"candleTopics":[],'
        '"activeOrderInterval":1,"apiKey":"none","permutationId":"default_permutation","hedgeMode":false,'
        '"exchangeKeys":null,"startTime":null,"endTime":null,"dataCount":null,"secretId":null}'
    )


def test_text_never_shows_mode_secret_or_token():
    c = config(api_key="key", api_secret="s3cret-value", access_token="t0ken-value", secret_id="sid",
               start_time=utc(2024, 1, 1), end_time=utc(2024, 1, 1, 0, 0, 0, 500000), data_count=5)
    text = repr(c)
    assert "s3cret-value" not in text and "t0ken-value" not in text and "backtest" not in text
    assert list(json.loads(text))[0] == "exchange"
    assert '"startTime":"2024-01-01T00:00:00Z","endTime":"2024-01-01T00:00:00.500Z","dataCount":5,"secretId":"sid"' in text


@pytest.mark.parametrize(
    "candle_topics, datasource_topics, message",
    [
        (["trades-1m-BTC/USDT-bybit_linear"], [], r"^Irrelevant topic passed in for candle topic: "
                                                 r"trades-1m-BTC/USDT-bybit_linear\. A candle topic is "
                                                 r"candles-<interval>-<BASE>/<QUOTE>-<exchange>, e\.g\. "
                                                 r"candles-1m-BTC/USDT-bybit_linear$"),
        (["candle-1m-BTC/USDT-bybit_linear"], [], "^Irrelevant topic passed in for candle topic: candle-1m-BTC/USDT-"),
        (["candles-7m-BTC/USDT-bybit_linear"], [], r"^Invalid topic passed in for candle topic: "
                                                   r"candles-7m-BTC/USDT-bybit_linear\. \"7m\" is no interval; the "
                                                   r"intervals are tick, 1m \(or 1\), 3m \(or 3\), 5m \(or 5\), "
                                                   r"15m \(or 15\), 30m \(or 30\), 1h \(or 60\), 2h \(or 120\), "
                                                   r"4h \(or 240\), 6h \(or 360\), 12h \(or 720\), "
                                                   r"1d \(or 1D, D, d\), 3d \(or 3D\), 1w \(or W, w, 1W\), "
                                                   r"1M \(or M, m\)$"),
        (["candles--BTC/USDT-bybit_linear"], [], r'"" is no interval'),
        (["candles-1m-btc/usdt-bybit_linear"], [], r"^Invalid topic passed in for candle topic: "
                                                   r"candles-1m-btc/usdt-bybit_linear\. Symbols are upper case: "
                                                   r"BTC/USDT$"),
        (["candles-1m-BTC/Usdt-bybit_linear"], [], "Symbols are upper case: BTC/USDT$"),
        (["candles-1m-BTC/USDT-bybit_linaer"], [], r"^Invalid topic passed in for candle topic: "
                                                   r"candles-1m-BTC/USDT-bybit_linaer\. \"bybit_linaer\" names no "
                                                   r"exchange; the exchanges are binance_spot, .*bybit_linear, "),
        (["candles-1m-BTC/USDT-"], [], r'\. "" names no exchange; the exchanges are '),
        (["candles-1m-BTC/USDT-bybit-linear"], [], r'\. "bybit-linear" names no exchange'),
        (["candles-1m-BTC/USDT-bybit_linaer|Normalized"], [], r'\. "bybit_linaer" names no exchange'),
        (["candles-1m-BTC/USDT"], [], r"^Invalid topic passed in for candle topic: candles-1m-BTC/USDT\. "
                                      r"Perhaps exchange was not specified\?$"),
        (["candles-1m-BTCUSDT-bybit_linear"], [], r"Perhaps the passed Symbol was not a pair\?$"),
        (["candles-1m-BTC-USDT-bybit_linear"], [], r"Perhaps the passed Symbol was not a pair\?$"),
        ([], ["a|b"], r"^Invalid topic passed in for datasource topic: a\|b\. A datasource topic is "
                      r"<kind>\|<symbol>\|<exchange> \(three parts or more, separated by \"\|\"\), e\.g\. "
                      r"funding\|BTCUSDT\|bybit$"),
        ([], ["funding-BTC"], r"^Invalid topic passed in for datasource topic: funding-BTC\. A datasource topic is "),
        (["bad"], ["a|b"], "for candle topic: bad"),  # candle topics are checked first
    ],
)
def test_topic_checks(candle_topics, datasource_topics, message):
    with pytest.raises(Exception, match=message) as error:
        config(candle_topics=candle_topics, datasource_topics=datasource_topics)
    assert type(error.value) is Exception


def test_accepted_topics_are_stored_with_the_suffix():
    c = config(candle_topics=["CANDLES-1m-BTC/USDT-bybit_linear", "candles-15-1000PEPE/USDT-bybit_linear",
                              "candles-1d-BTC/USD-bybit_inverse|Normalized"],
               datasource_topics=["||", "a|b|c"])
    # A topic read back from a configuration keeps its one suffix.
    assert c.candle_topics == ["CANDLES-1m-BTC/USDT-bybit_linear|Normalized",
                               "candles-15-1000PEPE/USDT-bybit_linear|Normalized",
                               "candles-1d-BTC/USD-bybit_inverse|Normalized"]
    assert c.datasource_topics == ["|||Normalized", "a|b|c|Normalized"]
    assert c.datasource_topics is not c.datasource_topics
    # Set, they are checked and stored alike; one read back keeps its suffix once.
    c.candle_topics = ["candles-5m-ETH/USDT-bybit_linear", c.candle_topics[0]]
    assert c.candle_topics == ["candles-5m-ETH/USDT-bybit_linear|Normalized",
                               "CANDLES-1m-BTC/USDT-bybit_linear|Normalized"]
    with pytest.raises(Exception, match="^Invalid topic passed in for candle topic: anything. Perhaps exchange"):
        c.candle_topics = ["anything"]
    with pytest.raises(Exception, match="^Invalid topic passed in for datasource topic: a-b. "):
        c.datasource_topics = ["a-b"]
    with pytest.raises(TypeError, match="give the topics as a list of str"):
        c.datasource_topics = "a|b|c"
    assert c.candle_topics[0] == "candles-5m-ETH/USDT-bybit_linear|Normalized"  # left as it was


def test_paper_mode_is_refused_after_the_value_conversions():
    with pytest.raises(Exception, match="^Invalid mode passed in. Runtime currently does not support Paper mode$"):
        config(m.RuntimeMode.Paper)
    with pytest.raises(TypeError, match="^argument 'start_time': Not datetime.timezone.utc: "):
        config(m.RuntimeMode.Paper, start_time=dt.datetime(2024, 1, 1))


def test_api_credentials_come_in_pairs():
    with pytest.raises(Exception, match="^Api key passed in without Api secret or vice versa!$"):
        config(api_key="k")
    with pytest.raises(Exception, match="vice versa"):
        config(api_secret="s", api_key=None)
    c = config(api_key="", api_secret="")
    assert (c.api_key, c.api_secret) == ("", "")
    # Set one at a time, the pair is read together where the run is made of it.
    c = backtest()
    for key, secret in (("k", None), (None, "s")):
        c.api_key, c.api_secret = key, secret
        with pytest.raises(Exception, match="^Failed to parse config: Api key passed in without Api secret or vice "
                                            "versa!$"):
            _testing.runtime_params(c)
    c.api_key = "k"
    assert _testing.runtime_params(c)[0] == "Backtest"


@pytest.mark.parametrize(
    "kwargs, error, message",
    [
        ({"initial_capital": "1000"}, TypeError, "^argument 'initial_capital': must be real number, not str$"),
        ({"permutation_id": 1}, TypeError, "^argument 'permutation_id': "),
        ({"start_time": "2024"}, TypeError, "^argument 'start_time': "),
        ({"data_count": 1.0}, TypeError, "^argument 'data_count': "),
        # Out of range: named, with the range.
        ({"data_count": 65536}, OverflowError,
         r"^`data_count` must be from 0 to 65535 \(candles of history per topic\), got 65536$"),
        ({"data_count": -1}, OverflowError, r"^`data_count` must be from 0 to 65535 .*, got -1$"),
        # Not in UTC: named, with how to give the UTC time.
        ({"start_time": dt.datetime(2024, 1, 1)}, TypeError,
         r"^argument 'start_time': Not datetime.timezone.utc: a naive datetime names no instant; give the UTC "
         r"time, e\.g\. datetime\.datetime\(2024, 1, 1, tzinfo=datetime\.timezone\.utc\)$"),
        ({"end_time": utc(2024, 1, 1).astimezone(dt.timezone(dt.timedelta(hours=1)))}, TypeError,
         r"^argument 'end_time': Not datetime.timezone.utc: the datetime is in zone UTC\+01:00; give it in UTC, "
         r"e\.g\. end_time\.astimezone\(datetime\.timezone\.utc\)$"),
    ],
)
def test_optional_argument_refusals(kwargs, error, message):
    with pytest.raises(error, match=message):
        config(**kwargs)


def test_a_datetime_in_a_utc_zone_is_taken_as_utc_and_one_only_at_its_offset_is_not():
    import zoneinfo

    for name in ("UTC", "Etc/UTC"):
        zone = zoneinfo.ZoneInfo(name)
        c = config(start_time=dt.datetime(2024, 1, 1, 6, tzinfo=zone), end_time=dt.datetime(2024, 1, 2, tzinfo=zone))
        assert (c.start_time, c.end_time) == (utc(2024, 1, 1, 6), utc(2024, 1, 2))
        c.start_time = dt.datetime(2024, 1, 1, 7, tzinfo=zone)
        assert c.start_time == utc(2024, 1, 1, 7)
    # London is at UTC's offset in winter only: "GMT", not UTC.
    with pytest.raises(TypeError, match=r"^argument 'start_time': Not datetime.timezone.utc: the datetime is in zone "
                                        r"Europe/London; give it in UTC"):
        config(start_time=dt.datetime(2024, 1, 1, tzinfo=zoneinfo.ZoneInfo("Europe/London")))


def test_required_argument_refusals():
    Backtest, Bybit = m.RuntimeMode.Backtest, m.Exchange.BybitLinear
    # A plain str is refused, saying what to give: it would read as topics of one letter each.
    with pytest.raises(TypeError, match=r"^argument 'datasource_topics': Can't extract `str` to `Vec`: give the "
                                        r"topics as a list of str, e\.g\. \[\"funding\|BTCUSDT\|bybit\"\], even "
                                        r"for a single topic$"):
        m.RuntimeConfig(Backtest, Bybit, "a|b|c", [], False, 1)
    with pytest.raises(TypeError, match=r"^argument 'candle_topics': Can't extract `str` to `Vec`: give the topics "
                                        r"as a list of str, e\.g\. \[\"candles-1m-BTC/USDT-bybit_linear\"\]"):
        m.RuntimeConfig(Backtest, Bybit, [], "candles-1m-BTC/USDT-bybit_linear", False, 1)
    with pytest.raises(TypeError, match="^argument 'candle_topics': "):
        m.RuntimeConfig(Backtest, Bybit, [], {"x"}, False, 1)
    with pytest.raises(TypeError, match="^argument 'hedge_mode': "):
        m.RuntimeConfig(Backtest, Bybit, [], [], 1, 1)
    for interval in (-1, 52_596_001, 2 ** 63, 2 ** 64):
        with pytest.raises(OverflowError, match=rf"^`active_order_interval` must be from 1 to 52596000 minutes "
                                                rf"\(100 years\), got {interval}$"):
            m.RuntimeConfig(Backtest, Bybit, [], [], False, interval)
    with pytest.raises(TypeError, match="^argument 'active_order_interval': "):
        m.RuntimeConfig(Backtest, Bybit, [], [], False, 1.0)
    with pytest.raises(TypeError, match="^argument 'mode': "):
        m.RuntimeConfig(Bybit, Bybit, [], [], False, 1)
    with pytest.raises(TypeError, match=r"RuntimeConfig.__new__\(\) missing 1 required positional argument: "
                                        r"'active_order_interval'"):
        m.RuntimeConfig(Backtest, Bybit, [], [], False)
    assert m.RuntimeConfig(Backtest, Bybit, ("a|b|c",), [], False, True).active_order_interval == 1
    assert config(data_count=65535, initial_capital=1000.0).data_count == 65535


REQUIRED = dict(mode=m.RuntimeMode.Backtest, exchange=m.Exchange.BybitLinear, datasource_topics=[], candle_topics=[],
                hedge_mode=False, active_order_interval=1)
AWARE_ELSEWHERE = utc(2024, 1, 1).astimezone(dt.timezone(dt.timedelta(hours=1)))
NAMED_TWICE = [CANDLE, CANDLE.replace("-1m-", "-1-")]

# What a setting's gate refuses, the constructor and the setter alike, with one error and one text; the last rows are
# values of types the settings do not name.
REFUSALS = [
    ("mode", m.RuntimeMode.Paper, Exception, "Invalid mode passed in. Runtime currently does not support Paper mode"),
    ("candle_topics", ["anything"], Exception,
     "Invalid topic passed in for candle topic: anything. Perhaps exchange was not specified?"),
    ("candle_topics", NAMED_TWICE, Exception,
     f"The candle topic {NAMED_TWICE[1]} is named twice (as {CANDLE}): name each topic once"),
    ("datasource_topics", ["a-b"], Exception, "Invalid topic passed in for datasource topic: a-b. A datasource topic is "
                                              "<kind>|<symbol>|<exchange> (three parts or more, separated by \"|\"), "
                                              "e.g. funding|BTCUSDT|bybit"),
    ("datasource_topics", "a|b|c", TypeError, "argument 'datasource_topics': Can't extract `str` to `Vec`: give the "
                                              "topics as a list of str, e.g. [\"funding|BTCUSDT|bybit\"], even for a "
                                              "single topic"),
    ("initial_capital", float("nan"), Exception, "`initial_capital` must be a finite number above zero, got nan"),
    ("initial_capital", -float("inf"), Exception, "`initial_capital` must be a finite number above zero, got -inf"),
    ("active_order_interval", 52_596_001, OverflowError,
     "`active_order_interval` must be from 1 to 52596000 minutes (100 years), got 52596001"),
    ("data_count", 70000, OverflowError, "`data_count` must be from 0 to 65535 (candles of history per topic), got "
                                         "70000"),
    ("data_count", -1, OverflowError, "`data_count` must be from 0 to 65535 (candles of history per topic), got -1"),
    ("start_time", dt.datetime(2024, 1, 1), TypeError,
     "argument 'start_time': Not datetime.timezone.utc: a naive datetime names no instant; give the UTC time, e.g. "
     "datetime.datetime(2024, 1, 1, tzinfo=datetime.timezone.utc)"),
    ("end_time", AWARE_ELSEWHERE, TypeError,
     "argument 'end_time': Not datetime.timezone.utc: the datetime is in zone UTC+01:00; give it in UTC, e.g. "
     "end_time.astimezone(datetime.timezone.utc)"),
    ("hedge_mode", None, TypeError, "argument 'hedge_mode': 'NoneType' object cannot be converted to 'PyBool'"),
    ("mode", None, TypeError, "argument 'mode': 'NoneType' object cannot be converted to 'RuntimeMode'"),
    ("hedge_mode", 1, TypeError, "argument 'hedge_mode': 'int' object cannot be converted to 'PyBool'"),
    ("exchange", m.RuntimeMode.Live, TypeError,
     "argument 'exchange': 'RuntimeMode' object cannot be converted to 'Exchange'"),
    ("api_key", b"k", TypeError, "argument 'api_key': 'bytes' object cannot be converted to 'PyString'"),
    ("data_count", 1.0, TypeError, "argument 'data_count': 'float' object cannot be converted to 'PyLong'"),
    ("start_time", "2024-01-01", TypeError, "argument 'start_time': 'str' object cannot be converted to 'PyDateTime'"),
]


@pytest.mark.parametrize("setting, value, error, text", REFUSALS, ids=lambda v: str(v)[:40])
def test_a_setting_set_later_is_refused_as_the_constructor_refuses_it(setting, value, error, text):
    with pytest.raises(error) as built:
        m.RuntimeConfig(**{**REQUIRED, setting: value})
    assert type(built.value) is error and str(built.value) == text
    c = config(candle_topics=[CANDLE], start_time=utc(2024, 1, 1), end_time=utc(2024, 1, 2), data_count=5)
    before = getattr(c, setting)
    with pytest.raises(error) as set_later:
        setattr(c, setting, value)
    assert type(set_later.value) is error and str(set_later.value) == text
    assert getattr(c, setting) == before


# What None (or leaving the argument out) stands for, to the constructor and to the setter alike.
NONE_MEANS = [("permutation_id", "default_permutation"), ("api_key", "none"), ("api_secret", "none"),
              ("initial_capital", 10000.0), ("exchange_keys", None), ("start_time", None), ("end_time", None),
              ("data_count", None), ("secret_id", None), ("access_token", None)]


@pytest.mark.parametrize("setting, stored", NONE_MEANS)
def test_none_means_to_a_setter_what_it_means_to_the_constructor(setting, stored):
    assert getattr(m.RuntimeConfig(**{**REQUIRED, setting: None}), setting) == stored
    c = config(api_key="k", api_secret="s", permutation_id="p", initial_capital=5.0, exchange_keys="keys.json",
               start_time=utc(2024, 1, 1), end_time=utc(2024, 1, 2), data_count=5, secret_id="sid",
               access_token="t")
    setattr(c, setting, None)
    assert getattr(c, setting) == stored


def test_accepted_values_are_stored_alike():
    c = config()
    c.initial_capital = 7
    assert c.initial_capital == 7.0
    c.data_count = 65535
    assert c.data_count == 65535
    c.start_time = utc(2024, 1, 1)
    assert c.start_time == utc(2024, 1, 1) and c.start_time.tzinfo is dt.timezone.utc
    for mode in (m.RuntimeMode.Live, m.RuntimeMode.LiveTestnet, m.RuntimeMode.Backtest):
        c.mode = mode
        assert c.mode == mode


# ---- conversion into the run parameters ---------------------------------------------------------------

def backtest(**kwargs):
    arguments = {"start_time": utc(2024, 1, 1), "end_time": utc(2024, 2, 1), "data_count": 10}
    arguments.update(kwargs)
    return config(candle_topics=[CANDLE], **{k: v for k, v in arguments.items() if v is not None})


def test_backtest_parameters():
    mode, params, secret_id, token = _testing.runtime_params(backtest(api_key="k", api_secret="hidden"))
    assert mode == "Backtest" and secret_id == token == ""
    assert "start_date: 2024-01-01T00:00:00Z, end_date: 2024-02-01T00:00:00Z" in params
    assert f'candle_topics: ["{CANDLE}|Normalized"]' in params
    assert "initial_capital: 10000.0, data_count: 10" in params
    assert "hidden" not in params


@pytest.mark.parametrize(
    "missing, message",
    [
        (["start_time", "end_time"], "`start_time` is required when `mode` is RuntimeMode.Backtest"),
        (["end_time"], "`end_time` is required when `mode` is RuntimeMode.Backtest"),
        (["data_count"], "`data_count` is required when `mode` is RuntimeMode.Backtest"),
    ],
)
def test_backtest_requirements(missing, message):
    c = backtest(**{name: None for name in missing})
    with pytest.raises(Exception, match=f"^Failed to parse config: {message}$"):
        _testing.runtime_params(c)
    assert c.candle_topics == [CANDLE + "|Normalized"]  # the configuration is left unchanged


@pytest.mark.parametrize(
    "change, message",
    [
        ({"end_time": utc(2024, 1, 1)}, "`end_time` must be after `start_time` in a backtest"),
        ({"end_time": utc(2023, 1, 1)}, "`end_time` must be after `start_time` in a backtest"),
        ({"active_order_interval": 0}, "`active_order_interval` must be at least 1 minute"),
        ({"end_time": utc(3000, 1, 1)}, "`end_time` is out of range: "),
    ],
)
def test_runs_that_cannot_start_are_refused(change, message):
    c = backtest()
    for attribute, value in change.items():
        setattr(c, attribute, value)
    with pytest.raises(Exception, match=f"^Failed to parse config: {message}"):
        _testing.runtime_params(c)


@pytest.mark.parametrize("mode", [m.RuntimeMode.Live, m.RuntimeMode.LiveTestnet])
def test_live_parameters(mode):
    c = config(mode, candle_topics=[CANDLE], exchange_keys="keys.json", data_count=5)
    name, params, secret_id, token = _testing.runtime_params(c)
    assert (name, secret_id, token) == (str(mode).strip('"').title().replace("_", ""), "", "")
    assert 'exchange_keys_path: Some("keys.json")' in params and "data_count: 5" in params
    c.secret_id, c.access_token = "sid", "tok"
    assert _testing.runtime_params(c)[2:] == ("sid", "tok")
    c.data_count = None
    with pytest.raises(Exception, match="`data_count` is required when `mode` is RuntimeMode.Backtest"):
        _testing.runtime_params(c)
    c.data_count = 5
    c.active_order_interval = 0
    with pytest.raises(Exception, match="`active_order_interval` must be at least 1 minute"):
        _testing.runtime_params(c)


@pytest.mark.parametrize("mode", [m.RuntimeMode.Live, m.RuntimeMode.LiveTestnet])
def test_a_live_run_refuses_a_tick_topic_naming_it_and_a_backtest_takes_it(mode):
    ticks = "candles-tick-ETH/USDT-bybit_linear"
    c = config(mode, candle_topics=[CANDLE, ticks], exchange_keys="keys.json", data_count=5)
    with pytest.raises(Exception, match=f"^Failed to parse config: The candle topic {ticks} is a tick topic, which a "
                                        "live run does not deliver: "):
        _testing.runtime_params(c)
    backtest_of_ticks = config(candle_topics=[ticks], start_time=utc(2024, 1, 1), end_time=utc(2024, 1, 2),
                               data_count=5)
    assert _testing.runtime_params(backtest_of_ticks)[0] == "Backtest"

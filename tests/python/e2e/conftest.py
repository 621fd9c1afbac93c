import pytest

from e2e_support import ScriptedSeries, ServedSeries


@pytest.fixture
def scripted_market(stand_ins, monkeypatch):
    """Makes the market-data stand-in serve the given script for every candle topic."""

    def serve(script, flat=100.0, missing=(), volumes=None):
        series = ScriptedSeries(script, flat, missing=missing, volumes=volumes)
        monkeypatch.setattr(stand_ins.market_data, "series", lambda topic: series)
        return series

    return serve


@pytest.fixture
def served_market(stand_ins, monkeypatch):
    """Makes the market-data stand-in answer each candle topic's history with the rows `edit(topic, rows, warm_up)`
    gives (see ServedSeries), over the given script."""

    def serve(edit, script=(), flat=100.0):
        monkeypatch.setattr(stand_ins.market_data, "series",
                            lambda topic: ServedSeries(list(script), lambda rows, warm_up: edit(topic, rows, warm_up),
                                                       flat))

    return serve

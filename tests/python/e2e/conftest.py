import pytest

from e2e_support import ScriptedSeries


@pytest.fixture
def scripted_market(stand_ins, monkeypatch):
    """Makes the market-data stand-in serve the given script for every candle topic."""

    def serve(script, flat=100.0, missing=()):
        series = ScriptedSeries(script, flat, missing=missing)
        monkeypatch.setattr(stand_ins.market_data, "series", lambda topic: series)
        return series

    return serve

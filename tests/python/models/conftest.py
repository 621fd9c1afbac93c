import datetime as dt

import pytest

from kestrelon import _testing, models

UTC = dt.timezone.utc


def utc(*fields):
    return dt.datetime(*fields, tzinfo=UTC)


@pytest.fixture
def m():
    return models


@pytest.fixture
def make():
    """Builds a record that only the system constructs (test-only factory), with default values."""
    return _testing.new

import importlib
import sys

import pytest


def test_package_imports_from_build_tree():
    import kestrelon

    assert "build" in kestrelon.__file__ or "site-packages" in kestrelon.__file__


@pytest.mark.parametrize("name", ["models", "runtime", "trader"])
def test_submodules_import_directly_and_as_attributes(name):
    import kestrelon

    module = importlib.import_module(f"kestrelon.{name}")
    assert module is getattr(kestrelon, name)
    assert sys.modules[f"kestrelon.{name}"] is module


def test_from_import_form():
    from kestrelon import runtime, trader  # noqa: F401
    import kestrelon.models  # noqa: F401

"""The management messages' type registry is filled when kestrelon is imported."""

import kestrelon


def test_the_eighty_registry_entries_are_in_place_after_import():
    assert kestrelon._testing.management_registry_entries() == 80

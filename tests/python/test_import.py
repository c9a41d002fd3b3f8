import tessan


def test_package_imports():
    assert tessan._tessan.__name__ == "tessan._tessan"

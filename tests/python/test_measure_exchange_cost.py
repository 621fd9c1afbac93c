"""scripts/measure-exchange-cost.py starts its copy of the tree from the tree's own build: the build copied and made
the copy's is up to date, and follows the copy's files, not the tree's."""

import importlib.util
import os
import pathlib
import shutil
import subprocess

ROOT = pathlib.Path(__file__).resolve().parents[1].parent
SCRIPT = ROOT / "scripts" / "measure-exchange-cost.py"

PROJECT = {
    "CMakeLists.txt": "cmake_minimum_required(VERSION 3.20)\nproject(tiny CXX)\n"
                      "add_library(tiny STATIC a.cpp b.cpp)\ntarget_include_directories(tiny PUBLIC include)\n",
    "include/a.h": "inline int a() { return 1; }\n",
    "a.cpp": "#include \"a.h\"\nint use_a() { return a(); }\n",
    "b.cpp": "int b() { return 2; }\n",
}


def script():
    spec = importlib.util.spec_from_file_location("measure_exchange_cost", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def planned(build):
    """What ninja would run in `build`, by the units' sources."""
    done = subprocess.run(["ninja", "-C", str(build), "-n"], capture_output=True, text=True, check=True)
    return sorted(line.rsplit("/", 1)[-1] for line in done.stdout.splitlines() if "Building CXX object" in line)


def test_the_copy_starts_from_the_trees_build_and_follows_its_own_files(tmp_path):
    tree = tmp_path / "tree"
    for path, text in PROJECT.items():
        (tree / path).parent.mkdir(parents=True, exist_ok=True)
        (tree / path).write_text(text)
    built, scratch = tree / "build", tree / "build-measure-cost"
    configure = ["cmake", "-G", "Ninja", "-DCMAKE_CXX_COMPILER_LAUNCHER="]
    subprocess.run([*configure, "-S", str(tree), "-B", str(built)], check=True, capture_output=True)
    subprocess.run(["ninja", "-C", str(built)], check=True, capture_output=True)

    measure = script()
    measure.ROOT = str(tree)
    shutil.copytree(tree, scratch, ignore=shutil.ignore_patterns("build", "build-measure-cost"))
    rewrite = measure.copy_build(str(built), str(scratch / "build"), str(scratch))
    subprocess.run([*configure, "-S", str(scratch), "-B", str(scratch / "build")], check=True, capture_output=True)
    measure.rewrite_build_log(str(scratch / "build"), rewrite)

    assert planned(scratch / "build") == []
    # The tree's header changed: nothing of the copy's.
    os.utime(tree / "include/a.h")
    assert planned(scratch / "build") == []
    # The copy's header changed: the unit that includes it.
    os.utime(scratch / "include/a.h")
    assert planned(scratch / "build") == ["a.cpp.o"]

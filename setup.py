"""The compiled module of the Python package, built by the project's CMake.

setuptools calls this for `pip install .`: build_ext configures the project (Release, without
the tests) for the interpreter that runs the build, builds the module's target alone and copies
the module to where setuptools packs it beside the package's Python files.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent


def pybind11_hint():
    """The folder of pybind11's CMake files when pybind11 is a Python package of this interpreter
    (as in an isolated build), for CMake to look there first; none otherwise, and CMake finds the
    system's (Debian's pybind11-dev)."""
    try:
        import pybind11
    except ImportError:
        return []
    return [f"-Dpybind11_DIR={pybind11.get_cmake_dir()}"]


class CMakeBuild(build_ext):
    """Builds the module of each extension with the project's CMake, in build_temp."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(build), *generator, "-DCMAKE_BUILD_TYPE=Release",
                        "-DSPARSECOL_TESTS=OFF", f"-DPython3_EXECUTABLE={sys.executable}", *pybind11_hint()],
                       check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "sparsecol_python"], check=True)
        built = build / "python" / "sparsecol" / os.path.basename(self.get_ext_filename(ext.name))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(package_dir={"": "python"}, packages=["sparsecol"], ext_modules=[Extension("sparsecol._sparsecol", sources=[])],
      cmdclass={"build_ext": CMakeBuild})

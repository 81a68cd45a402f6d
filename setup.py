"""Builds the Python module's extension with CMake, for pip (pyproject.toml).

The extension `yelmora._native`, the core library and the measure plug-in are
built by the project's own CMake files for the interpreter that runs this
build, and laid out inside the package as an installation lays them out
beside each other:

    yelmora/_native.<abi>.so              finds lib/ through its RPATH
    yelmora/_build.py                     names the interpreter built for
    yelmora/lib/libyelmora-core.so.4      finds its plug-in folder from itself
    yelmora/lib/yelmora-4.8/plugins/libconnectedandtreecomponent-4.8.0.so

CMAKE_BUILD_PARALLEL_LEVEL sets the build's parallelism (default: all cores).
"""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
# Everything setuptools writes stays below one folder of the (ignored) build
# tree, away from the presets' build folders.
BUILD_BASE = ROOT / "build" / "pip"


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        cmake = shutil.which("cmake")
        if cmake is None:
            raise RuntimeError("building yelmora needs cmake (apt-get install cmake ninja-build)")
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        stage = pathlib.Path(self.build_temp).resolve() / "stage"
        shutil.rmtree(stage, ignore_errors=True)
        configure = [
            cmake, "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DPython_EXECUTABLE=" + sys.executable,
            "-DYELMORA_PYTHON=ON", "-DYELMORA_BUILD_TOOLS=OFF", "-DYELMORA_BUILD_TESTS=OFF",
            "-DYELMORA_BUILD_BENCHMARKS=OFF", "-DYELMORA_MPI=OFF",
            # The package folder is the install prefix's top, its lib/ inside it.
            "-DYELMORA_PYTHON_INSTALL_DIR=.", "-DCMAKE_INSTALL_LIBDIR=yelmora/lib",
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run([cmake, "--build", str(build), "--parallel", jobs], check=True)
        subprocess.run([cmake, "--install", str(build), "--prefix", str(stage)], check=True,
                       stdout=subprocess.DEVNULL)

        # Only the package's own files: the install's headers, CMake package
        # and docs are for C++ users and stay out of the wheel.
        package = pathlib.Path(self.build_lib) / "yelmora"
        package.mkdir(parents=True, exist_ok=True)
        staged = stage / "yelmora"
        for built in staged.glob("_native*.so"):
            shutil.copy2(built, package / built.name)
        shutil.copy2(staged / "_build.py", package / "_build.py")
        # A wheel holds no symbolic links: the core library goes in once,
        # under the name the extension and the plug-in ask for (its soname).
        lib = package / "lib"
        shutil.rmtree(lib, ignore_errors=True)
        lib.mkdir()
        for core in (staged / "lib").glob("libyelmora-core.so.*"):
            if core.name.count(".") == 2:  # libyelmora-core.so.MAJOR
                shutil.copy(core, lib / core.name)
        for plugin in (staged / "lib").glob("yelmora-*/plugins/*.so"):
            target = lib / plugin.relative_to(staged / "lib")
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(plugin, target)


BUILD_BASE.mkdir(parents=True, exist_ok=True)
setup(
    ext_modules=[CMakeExtension("yelmora._native")],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(BUILD_BASE)},
             "egg_info": {"egg_base": str(BUILD_BASE)}},
)

"""The package fluxora with its extension module fluxora._fluxora, compiled against the
installed Fluxora library that pkg-config finds, and its type stubs; the package takes the
library's version. The metadata is in pyproject.toml."""
import shlex
import subprocess

from setuptools import Extension, setup


def pkg_config(*options):
    try:
        return shlex.split(subprocess.run(["pkg-config", *options, "fluxora"], check=True,
                                          capture_output=True, text=True).stdout)
    except (OSError, subprocess.CalledProcessError) as e:
        raise SystemExit("fluxora: pkg-config does not find the Fluxora library: install "
                         "libfluxora-dev, or point PKG_CONFIG_PATH at the lib/pkgconfig folder "
                         "of its prefix") from e


def pybind11_include():
    """pybind11's headers: Debian's pybind11-dev puts them on the compiler's own path."""
    try:
        import pybind11
    except ImportError:
        return []
    return [pybind11.get_include()]


setup(
    version=pkg_config("--modversion")[0],
    packages=["fluxora"],
    package_data={"fluxora": ["py.typed", "*.pyi"]},
    ext_modules=[
        Extension(
            "fluxora._fluxora",
            sources=["fluxora_module.cpp", "conciliacao_module.cpp"],
            include_dirs=pybind11_include(),
            extra_compile_args=["-std=c++17", "-fvisibility=hidden", *pkg_config("--cflags")],
            extra_link_args=pkg_config("--libs"),
            language="c++",
        )
    ],
)

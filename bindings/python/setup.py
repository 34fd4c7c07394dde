# SPDX-License-Identifier: MIT
"""What pyproject.toml cannot declare: the extension module with the C library compiled in.

The library's sources are those src/library_sources.txt lists, with its CPU levels (a file
built with a flag of its own on the processors it names), read from the repository around
this folder, or from vendor/quarvel in a source tarball: the sdist step copies them in, so
that the tarball builds on its own. QUARVEL_WERROR=1 makes warnings errors.
"""
import glob
import os
import platform
import shutil
from concurrent.futures import ThreadPoolExecutor

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.sdist import sdist

HERE = os.path.dirname(os.path.abspath(__file__))
VENDOR = os.path.join("vendor", "quarvel")
SOURCE_LIST = os.path.join("src", "library_sources.txt")


def library_root():
    """The C library's folder: vendor/quarvel in a source tarball, else the repository's root."""
    vendor = os.path.join(HERE, VENDOR)
    if os.path.exists(os.path.join(vendor, SOURCE_LIST)):
        return vendor
    return os.path.normpath(os.path.join(HERE, "..", ".."))


def source_list(root):
    """The lines of the source list, each as its fields."""
    with open(os.path.join(root, SOURCE_LIST), encoding="utf-8") as listed:
        for line in listed:
            fields = line.split()
            if fields and not fields[0].startswith("#"):
                if fields[0] not in ("engine", "api", "shared", "level"):
                    raise SystemExit(f"{SOURCE_LIST}: a line of no known part: {line.strip()}")
                yield fields


def library_sources(root):
    """The library's files that this machine builds, as (path from the root, flags of its own),
    and the definitions that every file is built with."""
    machine = platform.machine().lower()
    system = platform.system().lower()
    files, definitions = [], []
    for fields in source_list(root):
        if fields[0] != "level":
            files.append((fields[1], []))
            continue
        _, _, path, processors, except_on, flag, definition = fields
        if machine in processors.split(",") and system not in except_on.split(","):
            files.append((path, [flag]))
            definitions.append(definition)
    return files, definitions


def headers_under(root, folder):
    """Every header under `folder` (relative to the root): the sources include each other's."""
    found = []
    for where, _, names in os.walk(os.path.join(root, folder)):
        found += [os.path.relpath(os.path.join(where, n), root) for n in names if n.endswith((".h", ".hpp", ".inc"))]
    return sorted(found)


def version():
    header = os.path.join(library_root(), "include", "quarvel", "quarvel.h")
    with open(header, encoding="utf-8") as text:
        for line in text:
            if line.startswith("#define QUARVEL_VERSION_STRING "):
                return line.split('"')[1]
    raise SystemExit(f"no QUARVEL_VERSION_STRING in {header}")


WARNINGS = ["-Wall", "-Wextra", "-Wpedantic"] + (["-Werror"] if os.environ.get("QUARVEL_WERROR") == "1" else [])


class BuildWithLibrary(build_ext):
    """Compiles the C library's C++ sources first, several at a time, each with its own flags,
    and links their objects into the module with the C++ compiler."""

    def build_extension(self, ext):
        root = library_root()
        files, definitions = library_sources(root)
        macros = [(d, None) for d in definitions]
        ext.define_macros += macros
        common = ["-std=c++17", "-O3", "-fvisibility=hidden", "-fvisibility-inlines-hidden", "-pthread"] + WARNINGS
        include = [os.path.join(root, "include"), os.path.join(root, "src")]
        objects = os.path.join(self.build_temp, "library")

        def compile_one(file):
            path, flags = file
            return self.compiler.compile([os.path.join(root, path)], output_dir=objects, macros=macros,
                                         include_dirs=include, extra_postargs=common + flags)

        with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
            ext.extra_objects = [o for built in pool.map(compile_one, files) for o in built]
        ext.include_dirs.append(os.path.join(root, "include"))
        # The module is linked again when any of the library's files is newer than it.
        ext.depends += [os.path.join(root, p) for p, _ in files]
        ext.depends += [os.path.join(root, h) for h in headers_under(root, "src") + headers_under(root, "include")]
        if platform.system() != "Darwin":
            # The module exports its entry point alone: the library's C interface inside it
            # stays its own, whatever libquarvel the process loads besides.
            exports = os.path.join(self.build_temp, "exports.map")
            os.makedirs(self.build_temp, exist_ok=True)
            with open(exports, "w", encoding="utf-8") as script:
                script.write("{ global: PyInit__quarvel; local: *; };\n")
            ext.extra_link_args.append(f"-Wl,--version-script={exports}")
        super().build_extension(ext)


class SdistWithLibrary(sdist):
    """The source tarball with the C library in vendor/quarvel and the licence as a file."""

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        root = library_root()
        listed = [fields[2] if fields[0] == "level" else fields[1] for fields in source_list(root)]
        every = listed + headers_under(root, "src") + headers_under(root, "include") + [SOURCE_LIST, "LICENSE"]
        for path in every:
            target = os.path.join(base_dir, VENDOR, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(os.path.join(root, path), target)
        # The package's LICENSE is a link to the repository's, which a tarball cannot follow.
        os.remove(os.path.join(base_dir, "LICENSE"))
        shutil.copyfile(os.path.join(root, "LICENSE"), os.path.join(base_dir, "LICENSE"))

setup(
    version=version(),
    packages=["quarvel"],
    package_data={"quarvel": ["__init__.pyi", "py.typed"]},
    license_files=["LICENSE"],
    ext_modules=[
        Extension(
            "quarvel._quarvel",
            sources=sorted(glob.glob("src/*.c")),
            extra_compile_args=["-std=c11", "-fvisibility=hidden"] + WARNINGS,
            extra_link_args=["-pthread"],
            language="c++",
        )
    ],
    cmdclass={"build_ext": BuildWithLibrary, "sdist": SdistWithLibrary},
)

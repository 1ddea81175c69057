"""bench/run (a script without a .py name) loaded as a module, for the benchmarks beside it."""

import os
import types

HERE = os.path.dirname(os.path.abspath(__file__))


def load_run():
    """The module of bench/run: its documents, its cases and its /usr/bin/time runs."""
    path = os.path.join(HERE, "run")
    module = types.ModuleType("bench_run")
    module.__file__ = path
    with open(path, encoding="utf-8") as f:
        code = compile(f.read(), path, "exec")
    exec(code, module.__dict__)
    return module

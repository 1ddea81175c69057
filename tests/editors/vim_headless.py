"""Runs Vim headless (vim -es) with the editor files of this tree first on its runtime path."""
import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SKIP = 77


def missing_vim():
    """Why Vim cannot run these tests, or None when it can."""
    if shutil.which("vim") is None:
        return "SKIP: vim is not installed (./dev test installs it)"
    version = subprocess.run(["vim", "--version"], capture_output=True, text=True, stdin=subprocess.DEVNULL).stdout
    if "+syntax" not in version or "+eval" not in version:
        return "SKIP: this vim has no syntax highlighting (install the package vim)"
    return None


def run_vim(args, **kwargs):
    """Runs vim -es without any user settings, with the tree's editors/vim first on its runtime path."""
    cmd = ["vim", "-es", "-N", "-u", "NONE", "-i", "NONE",
           "--cmd", "set rtp^=" + os.path.join(ROOT, "editors", "vim")] + args
    return subprocess.run(cmd, stdin=subprocess.DEVNULL, timeout=60, **kwargs)


def table_commands():
    """The commands of the formatter's table, as the sample lists them (a unit test of the
    language server holds that list to the table itself)."""
    names, inside = [], False
    with open(os.path.join(HERE, "sample.kelvo")) as f:
        for line in f:
            if line.startswith(".. The commands of the formatter's command table"):
                inside = True
            elif line.startswith(".. The end of the commands of the table."):
                break
            elif inside and line.startswith(".") and not line.startswith(".."):
                names.append(line[1:].strip())
    return names

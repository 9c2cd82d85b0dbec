"""One ledger for the whole session, made by the installed tool, and one login to it.

FLUXORA_TOOL names the tool (default: `fluxora` on PATH); the package under test is the
`fluxora` that Python imports (scripts/installed points PYTHONPATH at the installed one).
"""
import os
import shutil
import subprocess

import pytest

import fluxora

LOGIN = "admin"
SENHA = "senha-do-python"


def _tool(*args, senha=None):
    tool = os.environ.get("FLUXORA_TOOL") or shutil.which("fluxora")
    assert tool, "FLUXORA_TOOL não indica a ferramenta fluxora"
    env = dict(os.environ, FLUXORA_SENHA=senha) if senha else None
    subprocess.run([tool, *args], check=True, stdout=subprocess.DEVNULL, env=env)


@pytest.fixture(scope="session")
def banco(tmp_path_factory):
    path = str(tmp_path_factory.mktemp("razao") / "razao.db")
    _tool("init", path, "--exemplo", senha=SENHA)  # with its user admin
    _tool("mestre", path, "conta", "1.03", "CONTA INATIVA", "--inativo")
    return path


@pytest.fixture(scope="session")
def fx(banco):
    f = fluxora.Fluxora()
    f.InicializarFX(banco, LOGIN, SENHA)
    return f

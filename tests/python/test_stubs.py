"""The type stubs of the installed package: every public name of the compiled module, and of
each of its classes, has a stub in _fluxora.pyi, and every stub names something the module has.
A name added to the module without its stub fails here with the name."""
import ast
import inspect
import os

import fluxora
import fluxora._fluxora as modulo

# What every module and pybind11 class has, which no stub declares.
OF_EVERY_MODULE = {"__doc__", "__file__", "__loader__", "__name__", "__package__", "__spec__"}
OF_EVERY_CLASS = {"__doc__", "__module__", "__init__", "__dict__", "__weakref__"}


def stubs():
    """The names the stub file declares: {None: module names, class name: its members}."""
    caminho = os.path.join(os.path.dirname(modulo.__file__), "_fluxora.pyi")
    with open(caminho, encoding="utf-8") as f:
        arvore = ast.parse(f.read(), caminho)
    declarados = {None: set()}

    def nomes(corpo):
        for no in corpo:
            if isinstance(no, (ast.FunctionDef, ast.ClassDef)):
                yield no.name
            elif isinstance(no, ast.AnnAssign):
                yield no.target.id
            elif isinstance(no, ast.Assign):
                yield from (t.id for t in no.targets)

    for no in arvore.body:
        if isinstance(no, ast.ClassDef):
            declarados[no.name] = set(nomes(no.body)) - {"__init__"}
    declarados[None] = {n for n in nomes(arvore.body) if not n.startswith("_") or n.endswith("__")}
    return declarados


def test_the_package_ships_its_stubs_and_the_typed_marker():
    pasta = os.path.dirname(fluxora.__file__)
    assert os.path.isfile(os.path.join(pasta, "py.typed"))
    assert os.path.isfile(os.path.join(pasta, "_fluxora.pyi"))


def test_every_public_name_of_the_module_has_a_stub_and_every_stub_a_name():
    declarados = stubs()
    do_modulo = {n for n in vars(modulo) if not n.startswith("_") or n.endswith("__")}
    do_modulo -= OF_EVERY_MODULE
    assert sorted(do_modulo - declarados[None]) == [], "nomes do módulo sem stub"
    assert sorted(declarados[None] - do_modulo) == [], "stubs de nomes que o módulo não tem"
    for nome, valor in vars(modulo).items():
        if not inspect.isclass(valor):
            continue
        membros = {n for n in vars(valor) if not n.startswith("_") or n.endswith("__")}
        membros -= OF_EVERY_CLASS
        assert sorted(membros - declarados.get(nome, set())) == [], f"{nome}: membros sem stub"
        assert sorted(declarados.get(nome, set()) - membros) == [], \
            f"{nome}: stubs de membros que a classe não tem"

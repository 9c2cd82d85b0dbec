"""Fluxora ledger library for Python.

The classes and methods are those of the C++ interface, with the same names and parameters:
``Fluxora`` (the facade: ``InicializarFX``, ``AbrirRecordsetFX``, ``FazerLancamentoFX``,
``ExcluirLancamentoFX``, ``BaixarLancamentoFX``, ``FazerTransferenciaFX``,
``EstornarLancamentoFX``), the entry ``CLancamento`` and the requests ``CTransferencia`` and
``CBaixa``, whose properties are attributes. The reads ``Saldos``, ``Previsao``, ``Razao`` and
``Mestres`` return lists of ``Linha``, whose attributes are the keys of the tool's JSON output.
Amounts are ``decimal.Decimal`` (an ``int`` is taken too; a ``float`` is refused, it is not
exact), dates ``datetime.date`` or, with a time of day, ``datetime.datetime``; ``None`` is the
empty value (and the zero date). Every failure of the library is raised as ``FluxoraError``.

The connection belongs to the calling thread: every ``Fluxora`` object of a thread shares it,
and releasing any of them closes it.
"""
import types


class FluxoraError(Exception):
    """A failure of the library: its number, Portuguese description and source."""

    def __init__(self, numero, descricao, origem=""):
        super().__init__(numero, descricao, origem)
        self.numero = numero
        self.descricao = descricao
        self.origem = origem

    def __str__(self):
        return f"{self.descricao} (erro {self.numero}, {self.origem})"


class Linha(types.SimpleNamespace):
    """A row of a read: its attributes are the keys of the tool's JSON output (``codigo``,
    ``saldo``, ``inicio``, ``saldo_final``...), amounts as Decimal, dates as datetime.date, an
    empty cell as None."""


from ._fluxora import *  # noqa: E402,F401,F403
from ._fluxora import __version__  # noqa: E402,F401

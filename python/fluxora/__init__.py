"""Fluxora ledger library for Python.

The classes and methods are those of the C++ interface, with the same names and parameters:
``Fluxora`` (the facade: ``InicializarFX``, ``AbrirRecordsetFX``, ``AbrirCursorFX``,
``FazerLancamentoFX``, ``ExcluirLancamentoFX``, ``BaixarLancamentoFX``, ``FazerTransferenciaFX``,
``EstornarLancamentoFX``), the entry ``CLancamento`` and the requests ``CTransferencia`` and
``CBaixa``, whose properties are attributes. The reads ``Saldos``, ``Previsao``, ``Razao`` and
``Mestres`` return lists of ``Linha``, whose attributes are the keys of the tool's JSON output.
Amounts are ``decimal.Decimal`` (an ``int`` is taken too; a ``float`` is refused, it is not
exact), dates ``datetime.date`` or, with a time of day and no time zone, ``datetime.datetime``;
``None`` is the empty value (and the zero date).

Every failure of the library is raised as a ``FluxoraError`` of the subclass of its class:
``ValidacaoError``, ``NaoEncontradoError``, ``ConcorrenciaError`` (another workstation got there
first: read the entry again and retry), ``MotorError``, ``ConexaoError``, ``PermissaoError``. A
value of the wrong Python type raises ``TypeError``, one out of range ``ValueError`` or
``OverflowError``.

The connection belongs to the calling thread and is shared by its ``Fluxora`` objects. An object
closes it when it is released or leaves a ``with`` block, if that object opened it
(``InicializarFX``) and nothing has closed it since::

    with fluxora.Fluxora() as fx:
        fx.InicializarFX("razao.db", "maria", senha)
        for linha in fx.AbrirCursorFX("SELECT Id, Valor FROM Lancamentos"):
            ...
"""
import types


class FluxoraError(Exception):
    """A failure of the library: its number, Portuguese description and source, the text of the
    message box the operation showed (``mensagem``, empty when it showed none) and its class
    (``classe``, one of the ``CLASSE_*`` constants)."""

    classe = 0

    def __init__(self, numero, descricao, origem="", mensagem=""):
        super().__init__(numero, descricao, origem, mensagem)
        self.numero = numero
        self.descricao = descricao
        self.origem = origem
        self.mensagem = mensagem

    def __str__(self):
        texto = f"{self.descricao} (erro {self.numero}, {self.origem})"
        return f"{texto}\n{self.mensagem}" if self.mensagem else texto


class Linha(types.SimpleNamespace):
    """A row of a read: its attributes are the keys of the tool's JSON output (``codigo``,
    ``saldo``, ``inicio``, ``saldo_final``...), amounts as Decimal, dates as datetime.date, an
    empty cell as None."""


from ._fluxora import *  # noqa: E402,F401,F403
from ._fluxora import (  # noqa: E402
    CLASSE_CONCORRENCIA,
    CLASSE_CONEXAO,
    CLASSE_MOTOR,
    CLASSE_NAO_ENCONTRADO,
    CLASSE_PERMISSAO,
    CLASSE_VALIDACAO,
    __version__,
)


class ValidacaoError(FluxoraError):
    """The request is refused as it stands (a missing or malformed value, a rule of the ledger,
    an inactive or unknown code): repeating it unchanged fails again."""

    classe = CLASSE_VALIDACAO


class NaoEncontradoError(FluxoraError):
    """What the request names is not there: an entry (removed), a column, a current row."""

    classe = CLASSE_NAO_ENCONTRADO


class ConcorrenciaError(FluxoraError):
    """Another workstation got there first (a lock that did not clear, an entry or a balance
    changed meanwhile): read the entry again and repeat the operation."""

    classe = CLASSE_CONCORRENCIA


class MotorError(FluxoraError):
    """The database engine failed: a host query's error or time limit, out of memory, a full
    disk."""

    classe = CLASSE_MOTOR


class ConexaoError(FluxoraError):
    """No usable database: not initialised, cannot be opened or reached, the connection
    dropped."""

    classe = CLASSE_CONEXAO


class PermissaoError(FluxoraError):
    """A login, a password or a right refused."""

    classe = CLASSE_PERMISSAO


_ERROS_POR_CLASSE = {
    erro.classe: erro
    for erro in (ValidacaoError, NaoEncontradoError, ConcorrenciaError, MotorError, ConexaoError,
                 PermissaoError)
}

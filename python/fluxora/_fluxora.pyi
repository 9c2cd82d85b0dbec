# The types of the extension module fluxora._fluxora (fluxora_module.cpp), which the package
# `fluxora` re-exports. Every public name of the module has its stub here: tests/python checks it.
import datetime
from decimal import Decimal
from typing import Callable, Iterator, List, Optional, Tuple, Union, overload

from fluxora import Linha

__version__: str

# An amount as the library takes it: exact, with at most four decimals (a float is refused).
_Quantia = Union[Decimal, int]
# A date, with a time of day or not; None is the zero date, which stands for no date.
_Data = Union[datetime.date, datetime.datetime, None]
# A value of a result row or of an optional property: None for empty and null.
_Valor = Union[None, bool, int, Decimal, float, datetime.date, datetime.datetime, str]

FX_ERRO_LOGIN: int
FX_ERRO_LANCAMENTO: int
FX_ERRO_EXCLUSAO: int
FX_ERRO_BAIXA: int
FX_ERRO_VALIDACAO_LANCAMENTO: int
FX_ERRO_VALIDACAO_TRANSFERENCIA: int
FX_ERRO_NAO_INICIALIZADO: int
FX_ERRO_CARREGAR_LANCAMENTO: int
FX_ERRO_TRANSFERENCIA: int
FX_ERRO_JA_BAIXADO: int
FX_ERRO_ESTORNO: int
FX_ERRO_CONCILIACAO: int
BAIXA_TOTAL: int
BAIXA_PARCIAL: int
BAIXA_NAO_REALIZADO: int
dbOpenTable: int
dbOpenDynaset: int
dbOpenSnapshot: int
dbOpenForwardOnly: int
dbOpenDynamic: int
kPointerDefault: int
kPointerHourglass: int
vbOKOnly: int
# The classes of failures (FluxoraError.classe; fluxora.ValidacaoError and its siblings).
CLASSE_VALIDACAO: int
CLASSE_NAO_ENCONTRADO: int
CLASSE_CONCORRENCIA: int
CLASSE_MOTOR: int
CLASSE_CONEXAO: int
CLASSE_PERMISSAO: int

def SetHostCallbacks(
    messageBox: Optional[Callable[[str, int, str], int]] = None,
    setPointer: Optional[Callable[[int], object]] = None,
    discardPendingInput: Optional[Callable[[], object]] = None,
) -> None: ...

class Recordset:
    @property
    def RecordCount(self) -> int: ...
    @property
    def EOF_(self) -> bool: ...
    @property
    def BOF(self) -> bool: ...
    def MoveFirst(self) -> None: ...
    def MoveLast(self) -> None: ...
    def MoveNext(self) -> None: ...
    @property
    def FieldCount(self) -> int: ...
    def FieldName(self, i: int) -> str: ...
    @property
    def FieldNames(self) -> List[str]: ...
    @overload
    def Field(self, name: str) -> _Valor: ...
    @overload
    def Field(self, index: int) -> _Valor: ...
    @property
    def Rows(self) -> List[Tuple[_Valor, ...]]: ...
    def Close(self) -> None: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[Tuple[_Valor, ...]]: ...

# A host's query read row by row (Fluxora.AbrirCursorFX): memory stays flat.
class Cursor:
    def Proximo(self) -> bool: ...
    @property
    def FieldCount(self) -> int: ...
    def FieldName(self, i: int) -> str: ...
    @property
    def FieldNames(self) -> List[str]: ...
    @overload
    def Field(self, name: str) -> _Valor: ...
    @overload
    def Field(self, index: int) -> _Valor: ...
    def Close(self) -> None: ...
    def __enter__(self) -> "Cursor": ...
    def __exit__(self, *args: object) -> bool: ...
    def __iter__(self) -> Iterator[Tuple[_Valor, ...]]: ...
    def __next__(self) -> Tuple[_Valor, ...]: ...

class CLancamento:
    Id: int
    CodConta: str
    CodRecDesp: str
    Valor: Decimal
    DataId: str
    Data: _Valor
    Documento: str
    Historico: str
    Estorno: bool
    Estornado: bool
    IdUsuario: int
    Transferencia: int
    Realizado: str
    IdConcorrencia: int
    CodCentroCusto: str
    IdParceiroComl: int
    SaldoConta: Decimal
    SaldoRecDesp: Decimal
    SaldoCentroCusto: Decimal
    SaldoParceiroComl: Decimal
    SaldoGlobal: Decimal
    DataReferencia: _Valor
    DataVencimento: _Valor
    ValorPago: Decimal
    def __init__(self) -> None: ...
    def Validar(self) -> bool: ...
    def CarregarDeRegistro(self, rs: Recordset) -> None: ...
    def Copiar(self) -> CLancamento: ...
    def __repr__(self) -> str: ...

class CTransferencia:
    CodContaOrigem: str
    CodContaDestino: str
    Valor: Decimal
    DataDaTransferencia: _Data
    HistoricoSaida: str
    HistoricoEntrada: str
    DocumentoSaida: str
    DocumentoEntrada: str
    def __init__(self) -> None: ...

class CBaixa:
    TipoBaixa: int
    DataRealizacao: _Valor
    ValorBaixado: Decimal
    IdLancamento: int
    IdConcorrencia: int
    def __init__(self) -> None: ...

class Fluxora:
    def __init__(self) -> None: ...
    def __enter__(self) -> "Fluxora": ...
    def __exit__(self, *args: object) -> bool: ...
    def InicializarFX(
        self,
        CaminhoBancoDeDados: str,
        IdUsuario: str,
        SenhaUsuario: str,
        SenhaBancoDeDados: Optional[str] = ...,
    ) -> None: ...
    def AbrirRecordsetFX(self, SQL: str, Tipo: int = ...) -> Recordset: ...
    def AbrirCursorFX(self, SQL: str) -> Cursor: ...
    def FazerLancamentoFX(
        self,
        DataPrevisao: _Data,
        DataReferencia: _Data,
        Valor: _Quantia,
        Historico: str,
        CodConta: str,
        CodRecDesp: str,
        CodCentroDeCusto: str = ...,
        IdParceiroComl: int = ...,
        Documento: str = ...,
    ) -> CLancamento: ...
    def ExcluirLancamentoFX(self, IdLancamento: int, IdConcorrencia: int) -> None: ...
    def BaixarLancamentoFX(self, Baixa: CBaixa) -> CLancamento: ...
    def FazerTransferenciaFX(self, Transferencia: CTransferencia) -> List[CLancamento]: ...
    def EstornarLancamentoFX(
        self, HistoricoDoEstorno: str, IdLancamento: int, IdConcorrencia: int
    ) -> None: ...
    def Saldos(
        self,
        data: _Data,
        dimensao: str = ...,
        nivel: int = ...,
        conta: Optional[str] = ...,
        tipo: Optional[str] = ...,
        centro: Optional[str] = ...,
        parceiro: int = ...,
        situacao: Optional[str] = ...,
        texto: Optional[str] = ...,
        hoje: _Data = ...,
    ) -> List[Linha]: ...
    def Previsao(
        self,
        de: _Data,
        ate: _Data,
        por: str = ...,
        dimensao: str = ...,
        codigo: Optional[str] = ...,
        hoje: _Data = ...,
        realizado: bool = ...,
    ) -> List[Linha]: ...
    def Razao(
        self,
        dimensao: str,
        codigo: Optional[str],
        de: _Data = ...,
        ate: _Data = ...,
        conta: Optional[str] = ...,
        tipo: Optional[str] = ...,
        centro: Optional[str] = ...,
        parceiro: int = ...,
        situacao: Optional[str] = ...,
        texto: Optional[str] = ...,
        hoje: _Data = ...,
        ordem: str = ...,
        nivel: int = ...,
    ) -> List[Linha]: ...
    def Transferencias(self, de: _Data = ..., ate: _Data = ...) -> List[Linha]: ...
    def Mestres(self, tabela: str) -> List[Linha]: ...
    # The bank reconciliation: objects whose attributes are the keys of the tool's JSON.
    def ImportarExtrato(
        self,
        arquivo: str,
        CodConta: str,
        Simular: bool = ...,
        TrocarContaBancaria: bool = ...,
    ) -> Linha: ...
    def LinhasDoExtrato(
        self,
        CodConta: str,
        De: Optional[datetime.date] = ...,
        Ate: Optional[datetime.date] = ...,
        Dias: int = ...,
    ) -> List[Linha]: ...
    def AplicarConciliacao(
        self,
        CodConta: str,
        De: Optional[datetime.date] = ...,
        Ate: Optional[datetime.date] = ...,
        Dias: int = ...,
        Simular: bool = ...,
    ) -> Linha: ...
    def ConciliarLinha(
        self, IdLinha: int, IdConcorrencia: int, Lancamentos: List[int], Parcial: bool = ...
    ) -> Linha: ...
    def ConciliarComTarifa(
        self,
        IdLinha: int,
        IdConcorrencia: int,
        Lancamentos: List[int],
        CodRecDesp: str,
        Historico: str = ...,
        CodCentroDeCusto: str = ...,
        IdParceiroComl: int = ...,
    ) -> Linha: ...
    def CriarLancamentoDaLinha(
        self,
        IdLinha: int,
        IdConcorrencia: int,
        CodRecDesp: str,
        Historico: str = ...,
        CodCentroDeCusto: str = ...,
        IdParceiroComl: int = ...,
    ) -> Linha: ...
    def IgnorarLinha(self, IdLinha: int, IdConcorrencia: int) -> Linha: ...
    def ConferirSaldo(self, CodConta: str) -> Optional[Linha]: ...

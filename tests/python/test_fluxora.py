"""The Python package over the library: names and parameters of the C++ interface, exact
amounts as Decimal, dates as date/datetime, failures as FluxoraError, one connection per thread."""
import datetime
import threading
from decimal import Decimal

import pytest

import fluxora
from fluxora import CBaixa, CLancamento, CTransferencia, FluxoraError

from conftest import LOGIN, SENHA

D = datetime.date


def lancar(fx, valor, dia=D(2027, 3, 5), conta="1.0101", tipo="3", **extra):
    return fx.FazerLancamentoFX(dia, dia, valor, "teste python", conta, tipo, **extra)


def valor_gravado(fx, id_):
    rs = fx.AbrirRecordsetFX(f"SELECT Valor FROM Lancamentos WHERE Id = {id_}")
    return rs.Field("Valor")


def falha(chamada, numero, descricao, origem):
    with pytest.raises(FluxoraError) as e:
        chamada()
    assert (e.value.numero, e.value.descricao, e.value.origem) == (numero, descricao, origem)
    return e.value


def test_a_posting_keeps_every_decimal_and_is_stored_in_hundredths(fx):
    e = fx.FazerLancamentoFX(
        DataPrevisao=D(2027, 3, 5), DataReferencia=D(2027, 3, 1), Valor=Decimal("100.005"),
        Historico="venda à vista", CodConta="1.0101", CodRecDesp="1.01",
        CodCentroDeCusto="0201", IdParceiroComl=1, Documento="NF 7")
    assert isinstance(e, CLancamento)
    assert e.Valor == Decimal("100.005") and isinstance(e.Valor, Decimal)
    assert e.Historico == "VENDA À VISTA"
    assert (e.Data, e.DataReferencia, e.DataVencimento) == (D(2027, 3, 5), D(2027, 3, 1), D(2027, 3, 5))
    assert (e.CodCentroCusto, e.IdParceiroComl, e.Documento, e.Realizado) == ("0201", 1, "NF 7", "?")
    assert e.DataId == f"20270305{e.Id:09d}"
    assert valor_gravado(fx, e.Id) == Decimal("100.01")
    assert lancar(fx, 7).Valor == Decimal("7.00")


@pytest.mark.parametrize("valor, erro", [
    (1.5, TypeError),                    # a float is not exact
    ("1.50", TypeError),
    (True, TypeError),
    (Decimal("1.00001"), ValueError),    # a fifth decimal
    (Decimal("922337203685477.5808"), ValueError),
    (Decimal("1E+30"), ValueError),
    (Decimal("NaN"), ValueError),
])
def test_amounts_that_are_not_exact_or_out_of_range_are_refused(fx, valor, erro):
    antes = fx.AbrirRecordsetFX("SELECT count(*) AS n FROM Lancamentos").Field("n")
    with pytest.raises(erro):
        lancar(fx, valor)
    assert fx.AbrirRecordsetFX("SELECT count(*) AS n FROM Lancamentos").Field("n") == antes


def test_decimals_with_trailing_zeros_and_exponents_are_read_exactly():
    e = CLancamento()
    for dado, esperado in [(Decimal("1.50000"), "1.50"), (Decimal("-2.5E+3"), "-2500.00"),
                           (Decimal("1E-4"), "0.0001"), (-922337203685477, "-922337203685477.00")]:
        e.Valor = dado
        assert str(e.Valor) == esperado


def test_the_entry_checks_its_writes_and_keeps_the_old_value():
    e = CLancamento()
    assert (e.Id, e.Valor, e.Data, e.Historico, e.Estorno) == (0, Decimal("0"), None, "", False)
    e.CodConta = "  1.0101  "
    falha(lambda: setattr(e, "CodConta", "1" * 32), fluxora.FX_ERRO_LANCAMENTO,
          "Código de conta de capital não pode ter mais do que 31 caracteres.",
          "em CLancamento.CodConta")
    assert e.CodConta == "1.0101"
    falha(lambda: setattr(e, "Realizado", "s"), fluxora.FX_ERRO_LANCAMENTO,
          "Informação inválida para o campo 'Realizado'.", "em CLancamento.Realizado")
    falha(lambda: setattr(e, "Data", "nenhum dia"), fluxora.FX_ERRO_LANCAMENTO,
          "Data de realização inválida.", "em CLancamento.Data")
    e.Data = datetime.datetime(2027, 3, 5, 10, 30)
    assert e.Data == datetime.datetime(2027, 3, 5, 10, 30)
    e.Historico = "aluguel"
    copia = e.Copiar()
    assert (copia.CodConta, copia.Historico, copia.Data) == ("1.0101", "ALUGUEL", e.Data)
    falha(CLancamento().Validar, fluxora.FX_ERRO_LANCAMENTO,
          "Faltando informar o código da conta de capital.", "em CLancamento.Validar")


def test_a_partial_settlement_returns_the_entry_as_its_row_now_stands(fx):
    e = lancar(fx, Decimal("-100.00"), tipo="2.01", conta="1.0201")
    b = CBaixa()
    b.TipoBaixa = fluxora.BAIXA_PARCIAL
    b.DataRealizacao = D(2027, 3, 10)
    b.ValorBaixado = Decimal("-40.00")
    b.IdLancamento = e.Id
    b.IdConcorrencia = e.IdConcorrencia
    pago = fx.BaixarLancamentoFX(Baixa=b)
    assert (pago.Id, pago.Valor, pago.Realizado, pago.Data) == (e.Id, Decimal("-40.00"), "S", D(2027, 3, 10))
    assert valor_gravado(fx, e.Id) == Decimal("-40.00")
    falha(lambda: fx.BaixarLancamentoFX(b), fluxora.FX_ERRO_BAIXA,
          "O lançamento não foi localizado ou outro usuário o alterou enquanto você o acessava. "
          "A baixa não se realizou.", "em Fluxora.BaixarLancamentoFX")


def test_a_transfer_returns_both_halves_and_goes_whole(fx):
    t = CTransferencia()
    t.CodContaOrigem, t.CodContaDestino = "1.0101", "1.0201"
    t.Valor = Decimal("250")
    t.DataDaTransferencia = D(2027, 3, 6)
    t.HistoricoSaida, t.HistoricoEntrada = "aplicação", "aplicação"
    saida, entrada = fx.FazerTransferenciaFX(t)
    assert (saida.Valor, entrada.Valor) == (Decimal("-250.00"), Decimal("250.00"))
    assert (saida.CodConta, entrada.CodConta) == ("1.0101", "1.0201")
    assert saida.Transferencia and entrada.Transferencia
    fx.ExcluirLancamentoFX(IdLancamento=entrada.Id, IdConcorrencia=entrada.IdConcorrencia)
    rs = fx.AbrirRecordsetFX(f"SELECT Id FROM Lancamentos WHERE Id IN ({saida.Id}, {entrada.Id})")
    assert rs.RecordCount == 0
    t.Valor = Decimal(0)
    falha(lambda: fx.FazerTransferenciaFX(t), fluxora.FX_ERRO_TRANSFERENCIA,
          "Valor de transferência não pode ser zero.", "em Fluxora.FazerTransferenciaFX")
    falha(lambda: setattr(t, "DocumentoSaida", "1234567890123456"), fluxora.FX_ERRO_TRANSFERENCIA,
          "Documento não deve ter mais do que 15 caracteres.", "em CTransferencia_DocumentoSaida")


def test_a_reversal_leaves_the_balance_where_it_was(fx):
    e = lancar(fx, Decimal("33.33"), dia=D(2027, 4, 1), tipo="1.02")
    fx.EstornarLancamentoFX("lançado em duplicidade", e.Id, e.IdConcorrencia)
    rs = fx.AbrirRecordsetFX(f"SELECT Estornado, Realizado FROM Lancamentos WHERE Id = {e.Id}")
    assert rs.Rows == [(True, "E")]
    soma = fx.AbrirRecordsetFX("SELECT sum(Valor) AS s FROM Lancamentos WHERE CodRecDesp = '1.02'")
    assert soma.Field("s") == 0


def test_a_host_query_comes_back_typed_by_its_columns(fx):
    e = lancar(fx, Decimal("-12.34"), dia=D(2027, 5, 2), Documento="DOC 1")
    rs = fx.AbrirRecordsetFX(
        f"SELECT Id, Valor, Data, Estorno, Documento, CodCentroCusto, 1.5 AS x FROM Lancamentos "
        f"WHERE Id = {e.Id}", fluxora.dbOpenSnapshot)
    assert rs.FieldNames == ["Id", "Valor", "Data", "Estorno", "Documento", "CodCentroCusto", "x"]
    assert list(rs) == [(e.Id, Decimal("-12.34"), D(2027, 5, 2), False, "DOC 1", None, 1.5)]
    assert (rs.Field("valor"), rs.Field(0), len(rs), rs.EOF_) == (Decimal("-12.34"), e.Id, 1, False)
    rs.MoveNext()
    assert rs.EOF_
    falha(lambda: rs.Field(0), 3021, "Nenhum registro atual.", "")
    rs.MoveFirst()
    falha(lambda: rs.Field("Saldo"), 3265, "Item não encontrado nesta coleção.", "")
    falha(lambda: rs.FieldName(7), 3265, "Item não encontrado nesta coleção.", "")
    carregado = CLancamento()
    carregado.CarregarDeRegistro(fx.AbrirRecordsetFX(f"SELECT * FROM Lancamentos WHERE Id = {e.Id}"))
    assert (carregado.Id, carregado.Valor, carregado.Documento) == (e.Id, Decimal("-12.34"), "DOC 1")
    with pytest.raises(FluxoraError) as escrita:
        fx.AbrirRecordsetFX("DELETE FROM Lancamentos")
    assert escrita.value.origem == "em Fluxora.AbrirRecordsetFX"


def test_the_desktop_callbacks_see_the_message_box_and_the_busy_pointer(fx):
    caixas, ponteiros = [], []
    fluxora.SetHostCallbacks(messageBox=lambda prompt, botoes, titulo: caixas.append(prompt) or 1,
                             setPointer=ponteiros.append)
    try:
        erro = falha(lambda: lancar(fx, 1, conta="1.03"), fluxora.FX_ERRO_LOGIN,
                     "Erro definido pelo aplicativo ou pelo objeto.",
                     "em Fluxora.FazerLancamentoFX 10040")
        assert str(erro).startswith("Erro definido pelo aplicativo ou pelo objeto.")
        assert caixas == ["Não foi possível incluir o lançamento.\nPossível causa: a conta, "
                          "receita/despesa, centro de custo/lucro ou cliente/fornecedor foi "
                          "desativado."]
        e = lancar(fx, 5, dia=D(2027, 6, 1))
        ponteiros.clear()
        fx.ExcluirLancamentoFX(e.Id, e.IdConcorrencia)
        assert ponteiros[0] == fluxora.kPointerHourglass and ponteiros[-1] == fluxora.kPointerDefault
    finally:
        fluxora.SetHostCallbacks()


def test_each_thread_has_its_own_connection(banco, fx):
    vistos = {}

    def outra_estacao():
        proprio = fluxora.Fluxora()
        try:
            proprio.AbrirRecordsetFX("SELECT 1")
        except FluxoraError as e:
            vistos["antes"] = (e.numero, e.descricao, e.origem)
        try:
            proprio.InicializarFX(banco, LOGIN, "errada")
        except FluxoraError as e:
            vistos["senha"] = (e.numero, e.descricao, e.origem)
        proprio.InicializarFX(banco, LOGIN, SENHA)
        vistos["depois"] = proprio.AbrirRecordsetFX("SELECT 2 AS n").Field("n")

    t = threading.Thread(target=outra_estacao)
    t.start()
    t.join()
    assert vistos == {
        "antes": (fluxora.FX_ERRO_NAO_INICIALIZADO, "Componente do Fluxora não inicializado.",
                  "em Fluxora.AbrirRecordsetFX"),
        "senha": (fluxora.FX_ERRO_LOGIN, "Informação de senha ou usuário incorreta.",
                  "em Fluxora_InicializarFX"),
        "depois": 2,
    }
    assert fx.AbrirRecordsetFX("SELECT 3 AS n").Field("n") == 3  # this thread's is untouched

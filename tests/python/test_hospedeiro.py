"""What a Python host meets besides the operations: failures as FluxoraError subclasses by class
(and the usual Python types for a value of the wrong type), the message box's text, operations
refused from inside a callback, unreadable texts refused, the facade as a context manager that
closes only what it opened, the cursor, the database password as an option, a clean exit."""
import datetime
import gc
import subprocess
import sys
import textwrap
import threading
from decimal import Decimal

import pytest

import fluxora
from fluxora import (CBaixa, CLancamento, ConcorrenciaError, ConexaoError, FluxoraError,
                     MotorError, NaoEncontradoError, PermissaoError, ValidacaoError)

from conftest import LOGIN, SENHA

D = datetime.date
CAUSA = ("Não foi possível incluir o lançamento.\nPossível causa: a conta, receita/despesa, "
         "centro de custo/lucro ou cliente/fornecedor foi desativado.")
SEQUENCIA = ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2600) "
             "SELECT i, i * 2 AS dobro FROM n")


def lancar(fx, valor=Decimal("-10"), dia=D(2027, 7, 1), conta="1.0101", tipo="2.01", **extra):
    return fx.FazerLancamentoFX(dia, dia, valor, "hospedeiro python", conta, tipo, **extra)


def contar(fx):
    return fx.AbrirRecordsetFX("SELECT count(*) AS n FROM Lancamentos").Field("n")


def baixa(e, tipo=fluxora.BAIXA_TOTAL, valor=None):
    b = CBaixa()
    b.TipoBaixa, b.IdLancamento, b.IdConcorrencia = tipo, e.Id, e.IdConcorrencia
    b.ValorBaixado = e.Valor if valor is None else valor
    b.DataRealizacao = e.Data
    return b


def numa_thread(corpo):
    """Runs corpo on a thread of its own (a connection of its own) and returns what it returned
    or raises what it raised."""
    saida = {}

    def rodar():
        try:
            saida["valor"] = corpo()
        except BaseException as e:  # noqa: B902 - handed to the caller
            saida["erro"] = e

    t = threading.Thread(target=rodar)
    t.start()
    t.join()
    if "erro" in saida:
        raise saida["erro"]
    return saida.get("valor")


def sem_conexao():
    return fluxora.Fluxora().AbrirRecordsetFX("SELECT 1")


def baixa_de_excluido(fx):
    e = lancar(fx)
    fx.ExcluirLancamentoFX(e.Id, e.IdConcorrencia)
    fx.BaixarLancamentoFX(baixa(e))


def baixa_de_versao_velha(fx):
    e = lancar(fx)
    fx.BaixarLancamentoFX(baixa(e, fluxora.BAIXA_PARCIAL, Decimal("-4")))
    fx.BaixarLancamentoFX(baixa(e))


NAO_LOCALIZADO = ("O lançamento não foi localizado ou outro usuário o alterou enquanto você o "
                  "acessava. A baixa não se realizou.")


@pytest.mark.parametrize("fazer, classe, numero, descricao", [
    (lambda fx: lancar(fx, Decimal(0)), ValidacaoError, fluxora.FX_ERRO_LANCAMENTO,
     "Faltando informar o valor do lançamento."),
    (baixa_de_excluido, NaoEncontradoError, fluxora.FX_ERRO_BAIXA, NAO_LOCALIZADO),
    (baixa_de_versao_velha, ConcorrenciaError, fluxora.FX_ERRO_BAIXA, NAO_LOCALIZADO),
    (lambda fx: fx.AbrirRecordsetFX("SELECT x FROM NenhumaTabela"), MotorError, 1, None),
    (lambda fx: numa_thread(sem_conexao), ConexaoError, fluxora.FX_ERRO_NAO_INICIALIZADO,
     "Componente do Fluxora não inicializado."),
    (lambda fx: fx.AbrirRecordsetFX("DELETE FROM Lancamentos"), PermissaoError, 23, None),
    (lambda fx: fx.AbrirRecordsetFX("SELECT 1 AS n").FieldName(99), NaoEncontradoError, 3265,
     "Item não encontrado nesta coleção."),
])
def test_every_failure_is_a_subclass_of_its_class(fx, fazer, classe, numero, descricao):
    with pytest.raises(classe) as e:
        fazer(fx)
    assert isinstance(e.value, FluxoraError)
    assert (e.value.numero, e.value.classe) == (numero, classe.classe)
    if descricao:
        assert e.value.descricao == descricao


@pytest.mark.parametrize("fazer, tipo, trecho", [
    (lambda fx: lancar(fx, 1.5), TypeError, "float"),
    (lambda fx: lancar(fx, "-10"), TypeError, "decimal.Decimal"),
    (lambda fx: lancar(fx, dia=datetime.datetime(2027, 7, 1, tzinfo=datetime.timezone.utc)),
     ValueError, "fuso horário"),
    (lambda fx: lancar(fx, dia="2027-07-01"), TypeError, "datetime.date"),
    (lambda fx: lancar(fx, IdParceiroComl=2**31), OverflowError, "fora do limite"),
    (lambda fx: fx.ExcluirLancamentoFX(10**30, 0), OverflowError, "fora do limite"),
    (lambda fx: setattr(CBaixa(), "DataRealizacao", 10**30), OverflowError, "fora do limite"),
    (lambda fx: setattr(CLancamento(), "Transferencia", 256), OverflowError, "fora do limite"),
    (lambda fx: setattr(CLancamento(), "Id", 2.0), TypeError, "número inteiro"),
])
def test_a_value_of_the_wrong_type_raises_the_usual_python_error(fx, fazer, tipo, trecho):
    antes = contar(fx)
    with pytest.raises(tipo) as e:
        fazer(fx)
    assert trecho in str(e.value) and "incompatible function arguments" not in str(e.value)
    assert contar(fx) == antes


def test_a_time_zone_is_never_dropped_in_silence():
    e = CLancamento()
    e.Data = datetime.datetime(2027, 7, 1, 23, 30)
    with pytest.raises(ValueError):
        e.Data = datetime.datetime(2027, 7, 1, 23, 30, tzinfo=datetime.timezone.utc)
    assert e.Data == datetime.datetime(2027, 7, 1, 23, 30)


def test_the_signatures_show_the_optional_arguments():
    assert "CodCentroDeCusto: str = ''" in fluxora.Fluxora.FazerLancamentoFX.__doc__
    assert "IdParceiroComl: int = 0" in fluxora.Fluxora.FazerLancamentoFX.__doc__
    assert "SenhaBancoDeDados: Optional[str] = None" in fluxora.Fluxora.InicializarFX.__doc__
    assert "Tipo: int = 4" in fluxora.Fluxora.AbrirRecordsetFX.__doc__


def test_the_message_box_text_is_an_attribute_of_the_failure(banco, fx):
    fluxora.SetHostCallbacks()
    with pytest.raises(ValidacaoError) as e:
        lancar(fx, Decimal(1), conta="1.03", tipo="3")
    assert (e.value.numero, e.value.descricao) == (fluxora.FX_ERRO_LOGIN,
                                                   "Erro definido pelo aplicativo ou pelo objeto.")
    assert e.value.mensagem == CAUSA and CAUSA in str(e.value)
    with pytest.raises(ValidacaoError) as depois:
        CLancamento().Historico = "x" * 51
    assert depois.value.mensagem == ""


def test_an_operation_called_from_a_callback_is_refused(fx):
    dentro = []

    def caixa(prompt, botoes, titulo):
        try:
            lancar(fx, Decimal("-7"), dia=D(2027, 7, 9))
        except FluxoraError as e:
            dentro.append(e)
        return 1

    antes = contar(fx)
    fluxora.SetHostCallbacks(messageBox=caixa)
    try:
        with pytest.raises(ValidacaoError) as fora:
            lancar(fx, Decimal(1), conta="1.03", tipo="3")
    finally:
        fluxora.SetHostCallbacks()
    assert len(dentro) == 1 and isinstance(dentro[0], ValidacaoError)
    assert contar(fx) == antes
    assert dentro[0].descricao.startswith("O Fluxora está no meio de outra operação nesta thread")
    assert dentro[0].mensagem == "" and fora.value.mensagem == CAUSA


@pytest.mark.parametrize("texto", [b"ab\xff", "a\x00b", b"\xc3\x28"])
def test_unreadable_texts_are_refused_and_the_register_stays_readable(fx, texto):
    antes = contar(fx)
    with pytest.raises(ValidacaoError) as e:
        fx.FazerLancamentoFX(D(2027, 7, 2), D(2027, 7, 2), Decimal("-1"), texto, "1.0101", "2.01")
    assert e.value.descricao == "O texto de 'Historico' contém o caractere nulo ou não é UTF-8 válido."
    assert contar(fx) == antes
    assert all(isinstance(h, str) for (h,) in fx.AbrirRecordsetFX("SELECT Historico FROM Lancamentos"))


def test_an_object_closes_only_the_connection_it_opened(banco):
    def conexao_da_thread():
        return fluxora.Fluxora().AbrirRecordsetFX("SELECT 7 AS n").Field("n")

    def na_thread():
        a = fluxora.Fluxora()
        a.InicializarFX(banco, LOGIN, SENHA)
        with fluxora.Fluxora() as b:  # opened nothing: closes nothing
            assert b.AbrirRecordsetFX("SELECT 1 AS n").Field("n") == 1
        del b
        antes = conexao_da_thread()
        with a:
            pass  # a opened it: leaving the block closes it
        with pytest.raises(ConexaoError):
            conexao_da_thread()
        with fluxora.Fluxora() as c:
            c.InicializarFX(banco, LOGIN, SENHA, SenhaBancoDeDados="")
            dentro = conexao_da_thread()
        return antes, dentro

    assert numa_thread(na_thread) == (7, 7)


def test_the_garbage_collector_on_another_thread_closes_nothing_of_it(banco, fx):
    gc.disable()
    try:
        lixo = fluxora.Fluxora()
        lixo.InicializarFX(banco, LOGIN, SENHA)  # opened the main thread's connection
        ciclo = [lixo]
        ciclo.append(ciclo)
        del lixo, ciclo

        def trabalhador():
            w = fluxora.Fluxora()
            w.InicializarFX(banco, LOGIN, SENHA)
            gc.collect()  # finalises the main thread's object here
            return w.AbrirRecordsetFX("SELECT 1 AS n").Field("n")

        assert numa_thread(trabalhador) == 1
    finally:
        gc.enable()
    assert contar(fx) >= 0  # the main thread's connection is open too


def test_the_database_password_option_refuses_a_wrong_one_without_showing_it(banco):
    def errada():
        fluxora.Fluxora().InicializarFX(banco, LOGIN, SENHA, SenhaBancoDeDados="chave-errada")

    with pytest.raises(ConexaoError) as e:
        numa_thread(errada)
    assert e.value.numero == 26 and "chave-errada" not in str(e.value)


def test_the_cursor_gives_the_rows_one_at_a_time(fx):
    lancar(fx, dia=D(2027, 7, 3), Documento="NF 9")
    sql = "SELECT Id, Valor, Data, Documento, Estorno FROM Lancamentos ORDER BY Id"
    with fx.AbrirCursorFX(sql) as c:
        assert c.FieldNames == ["Id", "Valor", "Data", "Documento", "Estorno"]
        assert list(c) == list(fx.AbrirRecordsetFX(sql))
    total = linhas = 0
    for i, dobro in fx.AbrirCursorFX(SEQUENCIA):
        linhas += 1
        total += dobro
        if linhas == 300:
            lancar(fx, dia=D(2027, 7, 4))  # an operation between two rows
    assert (linhas, total) == (2600, 2600 * 2601)
    c = fx.AbrirCursorFX(SEQUENCIA)
    assert next(c) == (1, 2)
    with pytest.raises(ValidacaoError) as outra:
        numa_thread(lambda: next(c))
    assert outra.value.numero == 21
    ultima = [c]
    del c
    numa_thread(ultima.pop)  # released on another thread: its reader goes at this thread's next call
    assert contar(fx) > 0
    with pytest.raises(PermissaoError):
        fx.AbrirCursorFX("DELETE FROM Lancamentos")


def test_the_interpreter_exits_cleanly_after_threads_set_callbacks(tmp_path):
    programa = tmp_path / "saida.py"
    programa.write_text(textwrap.dedent("""
        import threading, time
        import fluxora

        def definir():
            fluxora.SetHostCallbacks(messageBox=lambda p, b, t: 1, setPointer=lambda p: None)

        ts = [threading.Thread(target=definir) for _ in range(32)]
        for t in ts: t.start()
        for t in ts: t.join()

        pronto = threading.Barrier(5)
        def acordado():
            definir()
            pronto.wait()
            while True:
                time.sleep(0.001)  # wakes while the interpreter is being torn down
        for _ in range(4):
            threading.Thread(target=acordado, daemon=True).start()
        pronto.wait()
        peso = [[i] for i in range(1_000_000)]  # torn down after finalisation has begun
    """))
    r = subprocess.run([sys.executable, str(programa)], capture_output=True, text=True,
                       timeout=60)
    assert r.returncode == 0 and "terminate" not in r.stderr, r.stderr

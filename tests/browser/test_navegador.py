#!/usr/bin/env python3
"""The web face in a real browser: headless Chromium driven by Selenium against `fluxora servir`.

One server for the whole run and two browsers: one in Portuguese, logged in once, for the
scenarios in order, and one in English, where dates and amounts must still be typed the Brazilian
way; a second workstation works through POST /api from this script, with a session of its own.
With FLUXORA_CAPTURAS=DIR the screenshots of the dashboard, the register (also at a phone's
width), an entry and the reconciliation are written to DIR (the ones in docs/ come from here).

Usage: test_navegador.py --fluxora PATH/fluxora
"""
import http.cookiejar
import json
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
from datetime import date, timedelta

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import Select, WebDriverWait

FLUXORA = None
ESPERA = 60  # seconds: the machine may be busy with the rest of the suite
SENHAS = {"maria": "senha-da-maria-no-navegador", "joao": "senha-do-joao-no-navegador"}
HOJE = date.today()


def dia(deslocamento):
    return (HOJE + timedelta(days=deslocamento)).isoformat()


def br(d):
    """A day as people type it: '05/03/2027'."""
    return date.fromisoformat(d).strftime("%d/%m/%Y") if isinstance(d, str) else d.strftime("%d/%m/%Y")


INICIO_DO_MES = HOJE.replace(day=1)
FIM_DO_MES = (INICIO_DO_MES + timedelta(days=32)).replace(day=1) - timedelta(days=1)


def real(texto):
    """'-1.234,56' as a number of cents."""
    return round(float(texto.replace(".", "").replace(",", ".")) * 100)


def chromium():
    for nome in ("chromium", "chromium-browser", "google-chrome"):
        for pasta in os.environ.get("PATH", "").split(os.pathsep):
            caminho = os.path.join(pasta, nome)
            if os.access(caminho, os.X_OK):
                return caminho
    raise RuntimeError("Chromium não encontrado no PATH")


class Estacao:
    """Another workstation: a session of its own through the HTTP interface, as a script has it."""

    def __init__(self, base, usuario):
        self.base = base
        self.jar = http.cookiejar.CookieJar()
        self.abrir = urllib.request.build_opener(
            urllib.request.HTTPCookieProcessor(self.jar), SemRedirecionar()
        ).open
        form = self.abrir(base + "/entrar").read().decode()
        token = re.search(r'name="csrf" value="([0-9a-f]+)"', form).group(1)
        corpo = urllib.parse.urlencode({"usuario": usuario, "senha": SENHAS[usuario], "csrf": token})
        try:
            self.abrir(base + "/entrar", corpo.encode())
        except urllib.error.HTTPError as e:
            assert e.code == 303, e.code
        pagina = self.abrir(base + "/").read().decode()
        self.token = re.search(r'<meta name="csrf-token" content="([0-9a-f]+)">', pagina).group(1)

    def api(self, pedido):
        req = urllib.request.Request(
            self.base + "/api", json.dumps(pedido).encode(), {"X-CSRF-Token": self.token}
        )
        return json.loads(self.abrir(req).read())

    def lancar(self, data, valor, historico, conta="1.0101", tipo="1.01", **outros):
        r = self.api(dict({"op": "FazerLancamentoFX", "DataPrevisao": data, "DataReferencia": data,
                           "Valor": valor, "Historico": historico, "CodConta": conta,
                           "CodRecDesp": tipo}, **outros))
        assert r["ok"], r
        return r["lancamento"]

    def baixar(self, lanc):
        r = self.api({"op": "BaixarLancamentoFX", "TipoBaixa": 1, "IdLancamento": lanc["Id"],
                      "IdConcorrencia": lanc["IdConcorrencia"], "ValorBaixado": lanc["Valor"],
                      "DataRealizacao": lanc["Data"]})
        assert r["ok"], r
        return r["lancamento"]


class SemRedirecionar(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def setUpModule():
    global SERVIDOR, BASE, PASTA, BANCO
    PASTA = tempfile.mkdtemp(prefix="fluxora-navegador-")
    BANCO = os.path.join(PASTA, "razao.db")
    subprocess.run([FLUXORA, "init", BANCO, "--exemplo"], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, FLUXORA_SENHA="senha-do-admin-no-navegador"))
    for login, nome in (("maria", "MARIA SILVA"), ("joao", "JOÃO SOUZA")):
        subprocess.run([FLUXORA, "usuario", BANCO, login, nome], check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, FLUXORA_SENHA=SENHAS[login]))
    with open(os.path.join(PASTA, "acessos.log"), "w") as log:
        SERVIDOR = subprocess.Popen([FLUXORA, "servir", BANCO, "--porta", "0"],
                                    stdout=subprocess.PIPE, stderr=log, text=True)
    linha = SERVIDOR.stdout.readline()
    BASE = re.search(r"(http://127\.0\.0\.1:\d+)/", linha).group(1)


def tearDownModule():
    SERVIDOR.terminate()  # SIGTERM: the server finishes what is in flight and says so
    saida, _ = SERVIDOR.communicate(timeout=60)
    assert SERVIDOR.returncode == 0, SERVIDOR.returncode
    assert "Servidor encerrado." in saida, saida
    with open(os.path.join(PASTA, "acessos.log")) as f:
        log = f.read()
    for senha in SENHAS.values():
        assert senha not in log, "a senha apareceu no registro de acessos"
    # Paths only: never the page to go back to, nor anything typed.
    assert "voltar" not in log and "?" not in log, log


def navegador(idioma):
    """A headless Chromium whose locale and accepted languages are `idioma`."""
    opcoes = webdriver.ChromeOptions()
    opcoes.binary_location = os.environ.get("FLUXORA_CHROMIUM") or chromium()
    for a in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update",
              "--disable-sync", "--window-size=1280,1000", "--lang=" + idioma,
              "--user-data-dir=" + tempfile.mkdtemp(prefix="chromium-", dir=PASTA)):
        opcoes.add_argument(a)
    opcoes.add_experimental_option("prefs", {"intl.accept_languages": idioma})
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        opcoes.add_argument("--no-sandbox")  # Chromium refuses to start as root without it
    opcoes.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = os.environ.get("FLUXORA_CHROMEDRIVER") or "/usr/bin/chromedriver"
    b = webdriver.Chrome(service=Service(driver), options=opcoes)
    b.set_page_load_timeout(ESPERA)
    return b


def lancamentos():
    with sqlite3.connect(BANCO) as c:
        return c.execute("SELECT count(*) FROM Lancamentos").fetchone()[0]


def linha_do_banco(id_, colunas="Valor, Realizado"):
    with sqlite3.connect(BANCO) as c:
        return c.execute(f"SELECT {colunas} FROM Lancamentos WHERE Id = ?", (id_,)).fetchone()


class Paginas(unittest.TestCase):
    """What the scenarios do in a page."""

    # ---- helpers --------------------------------------------------------------------------

    def ir(self, caminho):
        self.b.get(BASE + caminho)

    def esperar(self, condicao):
        return WebDriverWait(self.b, ESPERA).until(condicao)

    def aviso(self, classe):
        return self.esperar(EC.visibility_of_element_located((By.CSS_SELECTOR, "#avisos .aviso." + classe)))

    def preencher(self, form, campos):
        for nome, valor in campos.items():
            el = form.find_element(By.NAME, nome)
            if el.tag_name == "select":
                Select(el).select_by_value(valor)
            else:
                el.clear()
                el.send_keys(valor)

    def enviar(self, form_id, campos):
        form = self.b.find_element(By.ID, form_id)
        self.preencher(form, campos)
        # The message of the form's answer is the next one: one left from before would be taken
        # for it, and then go with the page that reloads.
        self.b.execute_script("document.getElementById('avisos').replaceChildren()")
        form.find_element(By.CSS_SELECTOR, "button[type=submit]").click()

    def linha_do_razao(self, id_):
        return self.b.find_element(By.CSS_SELECTOR, f'#razao tr[data-id="{id_}"]')

    def saldos_do_banco(self, conta):
        """(Id, running balance in cents) of the account's rows, worked out from the rows alone."""
        with sqlite3.connect(BANCO) as c:
            linhas = c.execute("SELECT Id, CodConta, Valor, Realizado FROM Lancamentos ORDER BY DataId").fetchall()
        saldo, r = 0, []
        for id_, codigo, valor, realizado in linhas:
            if not codigo.upper().startswith(conta.upper()):
                continue
            if realizado != "N":
                saldo += valor
            r.append((id_, saldo))
        return r

    def conferir_razao(self, conta):
        self.ir("/razao?dimensao=conta&codigo=" + conta + "&de=&ate=")
        for id_, saldo in self.saldos_do_banco(conta):
            celula = self.linha_do_razao(id_).find_element(By.CSS_SELECTOR, "td.saldo").text
            self.assertEqual(real(celula), saldo, f"saldo do lançamento {id_}")

    def capturar(self, nome):
        pasta = os.environ.get("FLUXORA_CAPTURAS")
        if pasta:
            self.b.save_screenshot(os.path.join(pasta, nome))

    def entrar(self, usuario, na_pagina=False, titulo="Painel"):
        """Logs in through the login form (the one shown, with `na_pagina`)."""
        if not na_pagina:
            self.ir("/entrar")
        form = self.esperar(EC.presence_of_element_located((By.CSS_SELECTOR, "form.entrar")))
        self.preencher(form, {"usuario": usuario, "senha": SENHAS[usuario]})
        form.submit()
        self.esperar(EC.title_contains(titulo))

    def lido(self, form, campo):
        return form.find_element(By.CSS_SELECTOR, f'output.valor-lido[data-de="{campo}"]').text

    def expirar_a_sessao(self):
        """The session's cookie replaced by one the server does not know, as after an expiry."""
        self.b.delete_cookie("fluxora_sessao")
        self.b.add_cookie({"name": "fluxora_sessao", "value": "0" * 64, "path": "/", "httpOnly": True,
                           "sameSite": "Strict"})

    def sem_rolagem_lateral(self):
        """Nothing of the page lies beyond the window's width."""
        largura, janela = self.b.execute_script(
            "return [document.documentElement.scrollWidth, document.documentElement.clientWidth]")
        self.assertLessEqual(largura, janela)


class EmIngles(Paginas):
    """A browser whose locale is English, where a date field would read mm/dd/yyyy and a number
    field "1500,50" as 150050: dates and amounts are texts read the Brazilian way, in the page and
    again by the server. It begins without a session, from a link into the ledger."""

    @classmethod
    def setUpClass(cls):
        cls.b = navegador("en-US")

    @classmethod
    def tearDownClass(cls):
        cls.b.quit()

    def test_1_link_direto_e_duas_abas_de_entrada(self):
        self.ir("/lancar")
        self.esperar(EC.url_to_be(BASE + "/entrar?voltar=%2Flancar"))
        primeira = self.b.current_window_handle
        self.b.switch_to.new_window("tab")
        self.ir("/razao?dimensao=parceiro&codigo=1")
        self.esperar(EC.url_contains("/entrar?voltar="))
        segunda = self.b.current_window_handle
        # Both login forms log in, each back where it was asked from, in either order.
        self.b.switch_to.window(primeira)
        self.entrar("joao", na_pagina=True, titulo="Lançar")
        self.assertEqual(self.b.current_url, BASE + "/lancar")
        self.b.switch_to.window(segunda)
        self.entrar("joao", na_pagina=True, titulo="Razão")
        self.assertEqual(self.b.current_url, BASE + "/razao?dimensao=parceiro&codigo=1")
        self.b.close()
        # The first tab's page, shown before the second login, still posts.
        self.b.switch_to.window(primeira)
        antes = lancamentos()
        self.enviar("form-lancamento", {"Valor": "1,00", "Historico": "Da primeira aba",
                                        "CodConta": "1.0202", "CodRecDesp": "1.01"})
        self.assertIn("gravado", self.aviso("sucesso").text)
        self.assertEqual(lancamentos(), antes + 1)

    def test_2_valores_digitados_como_no_brasil(self):
        self.ir("/lancar")
        form = self.b.find_element(By.ID, "form-lancamento")
        campo = form.find_element(By.NAME, "Valor")
        self.assertEqual(campo.get_attribute("type"), "text")
        for digitado, gravado in (("1500,50", "1.500,50"), ("1.500,50", "1.500,50"),
                                  ("1500", "1.500,00"), ("-1.234,5", "-1.234,50")):
            self.preencher(form, {"Valor": digitado})
            self.assertEqual(self.lido(form, "Valor"), "Será gravado: R$ " + gravado, digitado)
        antes = lancamentos()
        self.preencher(form, {"Historico": "Venda em inglês", "CodConta": "1.0202", "CodRecDesp": "1.01"})
        for recusado in ("1500.50", "1,005", "1.5"):
            self.preencher(form, {"Valor": recusado})
            self.assertIn("Valor inválido", self.lido(form, "Valor"))
            self.assertIn("Formas aceitas: 1500, 1500,50, 1.500 (mil e quinhentos)", self.lido(form, "Valor"))
            form.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
            self.assertEqual(lancamentos(), antes, recusado)
        self.preencher(form, {"Valor": "1500,50"})
        form.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        texto = self.aviso("sucesso").text
        id_ = re.search(r"Lançamento (\d+) gravado", texto).group(1)
        self.assertIn(": 1.500,50.", texto)
        self.assertEqual(linha_do_banco(id_, "Valor")[0], 150050)

    def test_3_datas_digitadas_como_no_brasil(self):
        dia_ = HOJE + timedelta(days=40)  # a day of the month above 12 reads one way only
        while dia_.day <= 12:
            dia_ += timedelta(days=1)
        extenso = f"{dia_.day} de "
        self.ir("/lancar")
        form = self.b.find_element(By.ID, "form-lancamento")
        campo = form.find_element(By.NAME, "DataPrevisao")
        self.assertEqual(campo.get_attribute("type"), "text")
        self.assertEqual(campo.get_attribute("value"), br(HOJE))
        for digitado in (br(dia_), f"{dia_.day}/{dia_.month}/{dia_.year}", dia_.isoformat()):
            self.preencher(form, {"DataPrevisao": digitado})
            self.assertTrue(self.lido(form, "DataPrevisao").startswith("Será gravado: "), digitado)
            self.assertIn(extenso, self.lido(form, "DataPrevisao"), digitado)
            self.assertIn(str(dia_.year), self.lido(form, "DataPrevisao"), digitado)
        antes = lancamentos()
        self.preencher(form, {"Valor": "-70,00", "Historico": "Data em inglês", "CodConta": "1.0202",
                              "CodRecDesp": "2"})
        for recusado, motivo in ((dia_.strftime("%m/%d/%Y"), "Data inválida"), ("31/02/2027", "Data inválida"),
                                 ("05/03/27", "Data inválida"), (br(dia_) + " 10:00", "Data com hora"),
                                 ("30/12/1899", "Data anterior a 1900")):
            self.preencher(form, {"DataPrevisao": recusado})
            self.assertIn(motivo, self.lido(form, "DataPrevisao"), recusado)
            form.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
            self.assertEqual(lancamentos(), antes, recusado)
        self.preencher(form, {"DataPrevisao": br(dia_), "DataReferencia": br(INICIO_DO_MES)})
        self.enviar("form-lancamento", {})
        id_ = re.search(r"Lançamento (\d+) gravado em " + br(dia_), self.aviso("sucesso").text).group(1)
        self.assertEqual(linha_do_banco(id_, "Data, DataReferencia"),
                         (dia_.isoformat(), INICIO_DO_MES.isoformat()))
        # The register's period, typed the same way; a day that is none is refused in the page.
        self.ir("/razao")
        filtro = self.b.find_element(By.ID, "filtro-do-razao")
        self.preencher(filtro, {"de": br(dia_), "ate": br(dia_)})
        filtro.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        self.esperar(EC.url_contains("de=" + urllib.parse.quote(br(dia_), safe="")))
        self.assertEqual([l.get_attribute("data-id") for l in self.b.find_elements(By.CSS_SELECTOR, "#razao tr[data-id]")], [id_])
        filtro = self.b.find_element(By.ID, "filtro-do-razao")
        self.preencher(filtro, {"ate": dia_.strftime("%m/%d/%Y")})
        self.assertIn("Data inválida", filtro.find_element(By.NAME, "ate").get_attribute("validationMessage"))
        self.assertFalse(self.b.execute_script("return arguments[0].checkValidity()", filtro))


class NoNavegador(Paginas):
    """The scenarios in order, on one browser logged in once as maria."""

    @classmethod
    def setUpClass(cls):
        cls.b = navegador("pt-BR")
        cls.joao = None

    @classmethod
    def tearDownClass(cls):
        cls.b.quit()

    # ---- scenarios ------------------------------------------------------------------------

    def test_1_senha_errada_recusada_depois_entra(self):
        self.ir("/")
        self.esperar(EC.url_contains("/entrar"))
        form = self.b.find_element(By.CSS_SELECTOR, "form.entrar")
        self.preencher(form, {"usuario": "maria", "senha": "senha-errada"})
        form.submit()
        self.assertIn("Informação de senha ou usuário incorreta.", self.aviso("erro").text)
        self.assertIn("/entrar", self.b.current_url)
        self.assertIsNone(self.b.get_cookie("fluxora_sessao"))
        form = self.b.find_element(By.CSS_SELECTOR, "form.entrar")
        self.preencher(form, {"usuario": "maria", "senha": SENHAS["maria"]})
        form.submit()
        self.esperar(EC.title_contains("Painel"))
        self.assertEqual(self.b.current_url, BASE + "/")
        cookie = self.b.get_cookie("fluxora_sessao")
        self.assertTrue(cookie["httpOnly"])
        self.assertEqual(cookie["sameSite"], "Strict")
        self.assertEqual(self.b.execute_script("return document.cookie"), "")

    def test_2_lancamento_aparece_no_razao_com_o_saldo(self):
        self.ir("/lancar")
        self.enviar("form-lancamento", {"Valor": "1.500,00", "Historico": "Venda à vista",
                                        "CodConta": "1.0101", "CodRecDesp": "1.01"})
        texto = self.aviso("sucesso").text
        id_ = re.search(r"Lançamento (\d+) gravado", texto).group(1)
        self.assertIn("Saldo da conta 1.0101: 1.500,00", texto)
        self.enviar("form-lancamento", {"Valor": "-300,00", "Historico": "Aluguel",
                                        "CodConta": "1.0101", "CodRecDesp": "2", "DataPrevisao": dia(3)})
        segundo = re.search(r"Lançamento (\d+) gravado", self.aviso("sucesso").text).group(1)
        self.ir("/razao?dimensao=conta&codigo=1.01")
        linha = self.linha_do_razao(id_)
        self.assertEqual(linha.find_element(By.CSS_SELECTOR, "td.historico").text, "VENDA À VISTA")
        self.assertEqual(linha.find_element(By.CSS_SELECTOR, "td.valor").text, "1.500,00")
        self.assertEqual(linha.find_element(By.CSS_SELECTOR, "td.saldo").text, "1.500,00")
        self.assertEqual(self.linha_do_razao(segundo).find_element(By.CSS_SELECTOR, "td.saldo").text, "1.200,00")
        self.conferir_razao("1.01")
        type(self).entrada = id_

    def test_2b_razao_abre_no_mes_com_parceiros_pelo_nome(self):
        joao = type(self).joao = type(self).joao or Estacao(BASE, "joao")
        beta = "2 · FORNECEDOR BETA S.A. (CAMPINAS)"
        antes = joao.baixar(joao.lancar((INICIO_DO_MES - timedelta(days=1)).isoformat(), "-100.00",
                                        "Mes passado", "2.01", "2", IdParceiroComl=2))
        aberto = joao.lancar(dia(0), "-40.00", "Aberto", "2.01", "2", IdParceiroComl=2)
        pago = joao.baixar(joao.lancar(dia(0), "25.00", "Devolucao", "2.01", "1.01", IdParceiroComl=2))
        depois = joao.lancar((FIM_DO_MES + timedelta(days=1)).isoformat(), "-60.00", "Mes que vem",
                             "2.01", "2", IdParceiroComl=2)
        # Opened without a period: this month, from the balance before it.
        self.ir("/razao?dimensao=parceiro&codigo=2")
        filtro = self.b.find_element(By.ID, "filtro-do-razao")
        self.assertEqual(filtro.find_element(By.NAME, "de").get_attribute("value"), br(INICIO_DO_MES))
        self.assertEqual(filtro.find_element(By.NAME, "ate").get_attribute("value"), br(FIM_DO_MES))
        self.assertIn(f"Parceiro {beta}", self.b.find_element(By.ID, "o-que-se-mostra").text)
        self.assertEqual(self.b.find_element(By.CSS_SELECTOR, "#razao tr.saldo-anterior td.num").text, "-100,00")
        linhas = {l.get_attribute("data-id"): l for l in self.b.find_elements(By.CSS_SELECTOR, "#razao tr[data-id]")}
        self.assertEqual(sorted(linhas), sorted([str(aberto["Id"]), str(pago["Id"])]))
        self.assertEqual(linhas[str(aberto["Id"])].find_element(By.CSS_SELECTOR, "td.saldo").text, "-140,00")
        self.assertEqual(linhas[str(pago["Id"])].find_element(By.CSS_SELECTOR, "td.saldo").text, "-115,00")
        self.assertEqual(linhas[str(pago["Id"])].find_element(By.CSS_SELECTOR, "td.parceiro").text, beta)
        self.b.find_element(By.ID, "mes-seguinte").click()
        linha = self.esperar(EC.presence_of_element_located((By.CSS_SELECTOR, f'#razao tr[data-id="{depois["Id"]}"]')))
        self.assertEqual(linha.find_element(By.CSS_SELECTOR, "td.saldo").text, "-175,00")
        # With a state filter, the balance of the rows shown, and the page says so.
        for situacao, esperado in (("S", [(antes, "-100,00"), (pago, "-75,00")]),
                                   ("%3F", [(aberto, "-40,00"), (depois, "-100,00")])):
            self.ir(f"/razao?dimensao=parceiro&codigo=2&situacao={situacao}&de=&ate=")
            self.assertEqual([(l.get_attribute("data-id"), l.find_element(By.CSS_SELECTOR, "td.saldo").text)
                              for l in self.b.find_elements(By.CSS_SELECTOR, "#razao tr[data-id]")],
                             [(str(x["Id"]), v) for x, v in esperado])
            titulo = self.b.find_element(By.ID, "titulo-do-saldo").text
            self.assertEqual(titulo, "Saldo 2 dos " + ("realizados" if situacao == "S" else "previstos"))
            self.assertIn(f"A coluna “{titulo}” soma só os", self.b.find_element(By.ID, "sobre-o-saldo").text)
        # The code field offers the partners by name.
        self.ir("/razao")
        filtro = self.b.find_element(By.ID, "filtro-do-razao")
        self.preencher(filtro, {"dimensao": "parceiro"})
        self.assertEqual(filtro.find_element(By.NAME, "codigo").get_attribute("list"), "codigos-parceiro")
        opcoes = self.b.execute_script(
            "return [...document.querySelectorAll('#codigos-parceiro option')].map(o => [o.value, o.textContent])")
        self.assertIn(["2", "FORNECEDOR BETA S.A. (CAMPINAS)"], opcoes)
        self.ir(f"/lancamento?id={aberto['Id']}")
        self.assertEqual(self.b.find_element(By.ID, "parceiro").text, beta)
        type(self).aberto = aberto

    def test_3_baixa_parcial_move_os_saldos(self):
        id_ = type(self).entrada
        self.ir("/lancamento?id=" + id_)
        form = self.b.find_element(By.ID, "form-baixa")
        self.preencher(form, {"TipoBaixa": "2", "ValorBaixado": "600,00", "DataRealizacao": br(HOJE)})
        # What leaves the forecast is said before it is sent, and after.
        self.assertEqual(self.lido(form, "ValorBaixado"),
                         "Será gravado: R$ 600,00; o restante de R$ 900,00 deixa de ser previsto")
        self.enviar("form-baixa", {})
        self.assertEqual(self.aviso("sucesso").text,
                         f"Lançamento {id_} baixado em {br(HOJE)}: 600,00 realizado; o restante de R$ 900,00 "
                         "deixa de ser previsto. Saldo da conta 1.0101: "
                         + self.b.find_element(By.ID, "saldo-conta").text + ".")
        self.assertEqual(self.b.find_element(By.ID, "valor").text, "600,00")
        self.assertIn("realizado", self.b.find_element(By.CSS_SELECTOR, "#ficha .situacao").text)
        # Realised: no settlement form, and no "paid 0,00" for what the ledger never paid.
        self.assertEqual(self.b.find_elements(By.ID, "form-baixa"), [])
        self.assertEqual(self.b.find_element(By.ID, "sem-baixa").text, "Baixa\nJá realizado: não há o que baixar.")
        self.assertEqual(self.b.find_elements(By.ID, "valor-pago"), [])
        self.assertNotIn("0,00", [c.text for c in self.b.find_elements(By.CSS_SELECTOR, "#historicos td:nth-child(5)")])
        self.b.execute_script("window.scrollTo(0, 0)")
        self.capturar("lancamento.png")
        self.ir("/razao?dimensao=conta&codigo=1.01&de=&ate=")
        linha = self.linha_do_razao(id_)
        self.assertEqual(linha.find_element(By.CSS_SELECTOR, "td.saldo").text, "600,00")
        self.assertEqual(linha.find_element(By.CSS_SELECTOR, "td.situacao").text, "realizado")
        self.conferir_razao("1.01")
        self.conferir_razao("1")

    def test_4_painel_desenha_o_grafico(self):
        # A month of the other workstation's work makes a picture worth looking at.
        joao = type(self).joao = Estacao(BASE, "joao")
        for d, valor, hist, conta, tipo in (
            (-20, "4200.00", "Recebimento cliente A", "1.0201", "1.01"),
            (-12, "-1350.00", "Fornecedor B", "1.0201", "2"),
            (-6, "-480.00", "Energia e telefone", "1.0101", "2"),
            (-3, "750.00", "Recebimento atrasado", "1.0202", "1.01"),
            (8, "3100.00", "Recebimento cliente C", "1.0201", "1.01"),
            (15, "-2200.00", "Folha de pagamento", "1.0201", "2"),
            (31, "-900.00", "Impostos", "1.0202", "2"),
            (45, "5200.00", "Contrato anual", "1.0201", "1.01"),
            (60, "-2200.00", "Folha de pagamento", "1.0201", "2"),
            (75, "-1100.00", "Aluguel trimestral", "1.0101", "2"),
        ):
            lanc = joao.lancar(dia(d), valor, hist, conta, tipo)
            if d in (-20, -12):
                r = joao.api({"op": "BaixarLancamentoFX", "TipoBaixa": 1, "IdLancamento": lanc["Id"],
                              "IdConcorrencia": lanc["IdConcorrencia"], "ValorBaixado": lanc["Valor"],
                              "DataRealizacao": dia(d)})
                self.assertTrue(r["ok"], r)
        # Money moved between two of the company's accounts is neither in nor out: a series apart.
        r = joao.api({"op": "FazerTransferenciaFX", "CodContaOrigem": "1.0201", "CodContaDestino": "2.01",
                      "Valor": "500.00", "DataDaTransferencia": dia(5), "HistoricoSaida": "Aplicação",
                      "HistoricoEntrada": "Aplicação"})
        self.assertTrue(r["ok"], r)
        self.ir("/")
        canvas = self.esperar(EC.presence_of_element_located((By.CSS_SELECTOR, "#grafico-fluxo.desenhado")))
        self.assertEqual(canvas.get_attribute("data-pontos"), "121")
        pontos = self.b.execute_script(
            "const c = Chart.getChart(arguments[0]);"
            "return c.data.datasets.map(d => [d.label, c.getDatasetMeta(c.data.datasets.indexOf(d)).data.length,"
            " d.data.filter(v => v !== 0).length]);", canvas)
        por_serie = {rotulo: (n, nao_zero) for rotulo, n, nao_zero in pontos}
        self.assertEqual(por_serie["Saldo"][0], 121)
        self.assertGreater(por_serie["Saldo"][1], 0)
        for serie in ("Entradas realizadas", "Saídas realizadas", "Entradas previstas", "Saídas previstas",
                      "Entradas vencidas", "Saídas vencidas"):
            self.assertGreater(por_serie[serie][1], 0, serie)
        self.assertEqual(por_serie["Transferências entre contas"][1], 1)
        # What is overdue is drawn apart, inflows and outflows each, in the overdue colour, on
        # its own day, and stays out of what is still forecast.
        vencidas = self.b.execute_script(
            "const c = Chart.getChart(arguments[0]); const s = (r) => c.data.datasets.find(d => d.label === r);"
            "const i = c.data.labels.findIndex(l => l.startsWith(arguments[1]));"
            "return [s('Entradas vencidas').data[i], s('Saídas vencidas').data[i], s('Entradas previstas').data[i],"
            " s('Entradas vencidas').backgroundColor, s('Saídas vencidas').backgroundColor];",
            canvas, date.fromisoformat(dia(-3)).strftime("%d/%m"))
        self.assertEqual(vencidas, [750, 0, 0, "#ef6c00", "#ef6c00"])
        self.assertEqual(self.b.find_element(By.ID, "vencidos").text, "2")
        self.assertEqual(self.b.find_element(By.ID, "entradas-vencidas").text, "750,00")
        self.assertEqual(self.b.find_element(By.ID, "saidas-vencidas").text, "-480,00")
        # The saldo card and the tree agree with the ledger's rows.
        with sqlite3.connect(BANCO) as c:
            (global_,) = c.execute("SELECT coalesce(sum(Valor), 0) FROM Lancamentos WHERE Realizado <> 'N' "
                                   "AND Data <= ?", (dia(0),)).fetchone()
        self.assertEqual(real(self.b.find_element(By.ID, "saldo-global").text), global_)
        # Refused logins and the like are answers, not faults: what must not appear is a script
        # error or a blocked resource (a policy violation).
        erros = [e for e in self.b.get_log("browser")
                 if e["level"] == "SEVERE" and e.get("source") != "network"]
        self.assertEqual(erros, [], "o navegador registrou erros (CSP, script)")
        self.capturar("painel.png")
        self.b.set_window_size(390, 844)
        self.ir("/")
        self.esperar(EC.presence_of_element_located((By.CSS_SELECTOR, "#grafico-fluxo.desenhado")))
        self.capturar("painel-celular.png")
        self.b.set_window_size(1280, 1000)
        self.ir("/razao?dimensao=conta&codigo=1")
        self.capturar("razao.png")
        # The card's link lists the overdue forecasts, those of every month.
        self.ir("/")
        self.b.find_element(By.ID, "ver-vencidos").click()
        self.esperar(EC.title_contains("Razão"))
        with sqlite3.connect(BANCO) as c:
            vencidos = [str(i) for (i,) in c.execute("SELECT Id FROM Lancamentos WHERE Realizado = '?' AND Data < ? "
                                                     "ORDER BY DataId", (dia(0),))]
        self.assertEqual([l.get_attribute("data-id") for l in self.b.find_elements(By.CSS_SELECTOR, "#razao tr[data-id]")],
                         vencidos)

    def test_4b_telas_de_laptop_e_de_celular(self):
        # The master tables fit a laptop's 1366 px, none scrolling sideways.
        self.b.set_window_size(1366, 768)
        try:
            self.ir("/cadastros")
            self.sem_rolagem_lateral()
            for tabela in self.b.find_elements(By.CSS_SELECTOR, "main table"):
                larguras = self.b.execute_script(
                    "const r = arguments[0].closest('.rolagem'); return [r.scrollWidth, r.clientWidth]", tabela)
                self.assertLessEqual(larguras[0], larguras[1], tabela.get_attribute("id"))
            # On a phone, every row of the register shows its amount and its balance.
            self.b.set_window_size(390, 844)
            self.ir("/razao?dimensao=conta&codigo=1")
            self.sem_rolagem_lateral()
            janela = self.b.execute_script("return document.documentElement.clientWidth")
            linhas = self.b.find_elements(By.CSS_SELECTOR, "#razao tr[data-id]")
            self.assertGreater(len(linhas), 3)
            for linha in linhas:
                for celula in ("td.valor", "td.saldo"):
                    el = linha.find_element(By.CSS_SELECTOR, celula)
                    self.assertTrue(el.is_displayed(), celula)
                    caixa = self.b.execute_script("const r = arguments[0].getBoundingClientRect(); return [r.left, r.right]", el)
                    self.assertGreaterEqual(caixa[0], 0)
                    self.assertLessEqual(caixa[1], janela, celula)
            self.b.execute_script("document.getElementById('o-que-se-mostra').scrollIntoView()")
            self.capturar("razao-celular.png")
        finally:
            self.b.set_window_size(1280, 1000)

    def test_5_script_no_historico_aparece_como_texto(self):
        self.ir("/lancar")
        self.enviar("form-lancamento", {"Valor": "1,00", "Historico": '<script>document.title="x"</script>',
                                        "CodConta": "1.0102", "CodRecDesp": "1.01"})
        id_ = re.search(r"Lançamento (\d+) gravado", self.aviso("sucesso").text).group(1)
        for caminho in ("/lancamento?id=" + id_, "/razao?dimensao=conta&codigo=1.0102"):
            self.ir(caminho)
            historico = self.b.find_element(By.CSS_SELECTOR, "#ficha .historico, #razao tr[data-id] td.historico")
            self.assertEqual(historico.text, '<SCRIPT>DOCUMENT.TITLE="X"</SCRIPT>')
            self.assertNotEqual(self.b.title, "x")
            self.assertEqual(self.b.find_elements(By.CSS_SELECTOR, "main script"), [])

    def test_6_formulario_sem_token_recusado(self):
        antes = lancamentos()
        self.ir("/lancar")
        self.b.execute_script("document.querySelector('#form-lancamento input[name=csrf]').remove()")
        self.enviar("form-lancamento", {"Valor": "9,99", "Historico": "Sem token",
                                        "CodConta": "1.0101", "CodRecDesp": "1.01"})
        self.assertIn("token de segurança", self.aviso("erro").text)
        self.assertEqual(lancamentos(), antes)
        # The logout form too: without its token nothing happens and the session stays.
        self.b.execute_script("document.querySelector('form.sair input[name=csrf]').remove()")
        self.b.find_element(By.CSS_SELECTOR, "form.sair button").click()
        self.esperar(EC.title_contains("Pedido recusado"))
        self.assertIn("token de segurança", self.b.find_element(By.CSS_SELECTOR, ".aviso").text)
        self.ir("/razao")
        self.assertIn("Razão", self.b.title)

    def test_6b_a_caixa_de_mensagem_da_biblioteca_aparece_na_pagina(self):
        self.ir("/lancar")  # the account is still usable when the form is shown
        with sqlite3.connect(BANCO) as c:
            c.execute("UPDATE Contas SET Inativa = 1 WHERE Codigo = '2.01'")
        try:
            self.enviar("form-lancamento", {"Valor": "10,00", "Historico": "Conta desativada",
                                            "CodConta": "2.01", "CodRecDesp": "1.01"})
            aviso = self.aviso("erro")
            self.assertIn("Erro definido pelo aplicativo ou pelo objeto.", aviso.text)
            caixa = aviso.find_element(By.CSS_SELECTOR, ".caixa .texto-da-caixa").text
            self.assertEqual(caixa, "Não foi possível incluir o lançamento.\nPossível causa: a conta, "
                             "receita/despesa, centro de custo/lucro ou cliente/fornecedor foi desativado.")
        finally:
            with sqlite3.connect(BANCO) as c:
                c.execute("UPDATE Contas SET Inativa = 0 WHERE Codigo = '2.01'")

    def test_7_segunda_sessao_recebe_a_mensagem_de_concorrencia(self):
        joao = type(self).joao or Estacao(BASE, "joao")
        lanc = joao.lancar(dia(20), "-750.00", "Fornecedor D", "1.0202", "2")
        self.ir(f"/lancamento?id={lanc['Id']}")  # maria sees it as it is now
        r = joao.api({"op": "BaixarLancamentoFX", "TipoBaixa": 2, "IdLancamento": lanc["Id"],
                      "IdConcorrencia": lanc["IdConcorrencia"], "ValorBaixado": "-500.00",
                      "DataRealizacao": dia(0)})
        self.assertTrue(r["ok"], r)
        self.enviar("form-baixa", {"TipoBaixa": "1"})
        aviso = self.aviso("erro").text
        self.assertIn("O lançamento não foi localizado ou outro usuário o alterou enquanto você o acessava. "
                      "A baixa não se realizou.", aviso)
        self.assertEqual(linha_do_banco(lanc["Id"]), (-50000, "S"))  # joao's settlement, not overwritten
        # The page now shows the entry as it is: settled by joao, with nothing left to settle.
        self.assertIn("A página mudou desde que foi aberta", aviso)
        self.assertEqual(self.b.find_element(By.ID, "valor").text, "-500,00")
        self.assertIn("realizado", self.b.find_element(By.CSS_SELECTOR, "#ficha .situacao").text)
        self.assertEqual(self.b.find_elements(By.ID, "form-baixa"), [])
        self.ir(f"/lancamento?id={lanc['Id']}")
        quem = [c.text for c in self.b.find_elements(By.CSS_SELECTOR, "#historicos td.quem")]
        self.assertEqual(quem, ["JOÃO SOUZA", "JOÃO SOUZA"])

    def test_8_transferencia_estorno_e_exclusao_pelos_formularios(self):
        self.ir("/lancar")
        self.enviar("form-transferencia", {"Valor": "250,00", "CodContaOrigem": "1.0201",
                                           "CodContaDestino": "2.01", "HistoricoSaida": "Aplicação",
                                           "HistoricoEntrada": "Aplicação"})
        saida, entrada = re.search(r"Transferência gravada: lançamentos (\d+) e (\d+)\.",
                                   self.aviso("sucesso").text).groups()
        self.ir("/lancamento?id=" + saida)
        self.enviar("form-estorno", {"HistoricoDoEstorno": "Aplicação desfeita"})
        self.assertIn(f"Lançamento {saida} estornado.", self.aviso("sucesso").text)
        self.assertIn("estornado", self.b.find_element(By.CSS_SELECTOR, "#ficha .situacao").text)
        lanc = (type(self).joao or Estacao(BASE, "joao")).lancar(dia(5), "-42.00", "Excluir depois", "1.0101", "2")
        self.ir(f"/lancamento?id={lanc['Id']}")
        form = self.b.find_element(By.ID, "form-exclusao")
        form.find_element(By.CSS_SELECTOR, "input[type=checkbox]").click()
        form.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        self.esperar(EC.url_contains("/razao"))
        self.assertIn(f"Lançamento {lanc['Id']} excluído.", self.aviso("sucesso").text)
        self.assertEqual(self.b.find_elements(By.CSS_SELECTOR, f'#razao tr[data-id="{lanc["Id"]}"]'), [])
        self.conferir_razao("1")

    def test_8b_conciliacao_aceita_muda_e_ignora(self):
        joao = type(self).joao or Estacao(BASE, "joao")
        fornecedor = joao.lancar(dia(-2), "-1234.56", "Fornecedor X", "1.0202", "2", Documento="NF123")
        aluguel = joao.lancar(dia(-20), "-310.00", "Aluguel", "1.0202", "2")
        extrato = os.path.join(PASTA, "extrato.csv")
        with open(extrato, "w") as f:
            f.write("Data;Valor;Historico;Documento;Id\n"
                    f"{br(dia(-2))};-1.234,56;PAGTO FORNECEDOR X;NF123;B1\n"
                    f"{br(dia(-1))};-310,00;DEB AUTOMATICO;;B2\n"
                    f"{br(dia(-1))};-12,50;TARIFA PACOTE;;B3\n")
        subprocess.run([FLUXORA, "extrato", BANCO, extrato, "--conta", "1.0202"], check=True,
                       stdout=subprocess.DEVNULL,
                       env=dict(os.environ, FLUXORA_USUARIO="maria", FLUXORA_SENHA=SENHAS["maria"]))
        self.ir("/conciliacao?conta=1.0202")

        def linha(descricao):
            return self.b.find_element(By.XPATH, f'//tr[contains(@class, "linha")][td[contains(., "{descricao}")]]')

        def decisoes(descricao):
            return self.b.find_element(By.ID, "decisoes-" + linha(descricao).get_attribute("data-id"))

        # The line of the supplier's payment beside its forecast, as a proposal to accept.
        proposta = decisoes("PAGTO FORNECEDOR X").find_element(By.CSS_SELECTOR, "li.sugestao")
        self.assertIn(str(fornecedor["Id"]), proposta.text)
        self.capturar("conciliacao.png")
        self.b.execute_script("document.getElementById('avisos').replaceChildren()")
        proposta.find_element(By.CSS_SELECTOR, "form.aceitar button").click()
        self.assertIn(f"conciliada: lançamentos {fornecedor['Id']}.", self.aviso("sucesso").text)
        self.assertIn("conciliada", linha("PAGTO FORNECEDOR X").find_element(By.CSS_SELECTOR, "td.situacao").text)
        self.assertEqual(linha_do_banco(fornecedor["Id"]), (-123456, "S"))
        # Another decision: the rent debited weeks after its forecast, named by its Id.
        outra = decisoes("DEB AUTOMATICO")
        outra.find_element(By.TAG_NAME, "summary").click()
        self.b.execute_script("document.getElementById('avisos').replaceChildren()")
        mudar = outra.find_element(By.CSS_SELECTOR, "form.mudar")
        self.preencher(mudar, {"Lancamentos": str(aluguel["Id"])})
        mudar.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        self.assertIn(f"conciliada: lançamentos {aluguel['Id']}.", self.aviso("sucesso").text)
        self.assertEqual(linha_do_banco(aluguel["Id"], "Valor, Realizado, Data"), (-31000, "S", dia(-1)))
        # The bank's fee, ignored: nothing posted.
        antes = lancamentos()
        tarifa = decisoes("TARIFA PACOTE")
        tarifa.find_element(By.TAG_NAME, "summary").click()
        self.b.execute_script("document.getElementById('avisos').replaceChildren()")
        tarifa.find_element(By.CSS_SELECTOR, "form.ignorar button").click()
        self.assertIn("ignorada.", self.aviso("sucesso").text)
        self.assertIn("ignorada", linha("TARIFA PACOTE").find_element(By.CSS_SELECTOR, "td.situacao").text)
        self.assertEqual(lancamentos(), antes)
        self.assertEqual(self.b.find_elements(By.CSS_SELECTOR, "tr.decisoes"), [])

    def test_8c_sessao_expirada_guarda_o_digitado(self):
        joao = type(self).joao or Estacao(BASE, "joao")
        lanc = joao.lancar(dia(1), "-80.00", "Pagar depois do almoço", "1.0101", "2")
        caminho = f"/lancamento?id={lanc['Id']}"
        self.ir(caminho)
        form = self.b.find_element(By.ID, "form-baixa")
        self.preencher(form, {"TipoBaixa": "2", "ValorBaixado": "-50,00", "DataRealizacao": br(HOJE)})
        self.expirar_a_sessao()
        self.enviar("form-baixa", {})
        aviso = self.aviso("erro").text
        self.assertIn("Sessão inexistente ou expirada", aviso)
        self.assertIn("será enviado quando você entrar de novo", aviso)
        self.esperar(EC.url_to_be(BASE + "/entrar?expirada=1&voltar=" + urllib.parse.quote(caminho, safe="")))
        self.assertEqual(linha_do_banco(lanc["Id"]), (-8000, "?"))
        self.assertIn("será enviado quando você entrar", self.b.find_element(By.ID, "digitado-guardado").text)
        # Back on the entry after the login, what was typed is sent, as the person asked.
        self.entrar("maria", na_pagina=True, titulo="Lançamento")
        self.assertEqual(self.b.current_url, BASE + caminho)
        self.assertEqual(self.aviso("sucesso").text,
                         f"Lançamento {lanc['Id']} baixado em {br(HOJE)}: -50,00 realizado; o restante de R$ 30,00 "
                         "deixa de ser previsto. Saldo da conta 1.0101: "
                         + self.b.find_element(By.ID, "saldo-conta").text + ".")
        self.assertEqual(linha_do_banco(lanc["Id"]), (-5000, "S"))
        with sqlite3.connect(BANCO) as c:
            (quem,) = c.execute("SELECT DesUsuario FROM HistoricosDeLancamentos WHERE Id = ? ORDER BY IdHistorico "
                                "DESC LIMIT 1", (lanc["Id"],)).fetchone()
        self.assertEqual(quem, "MARIA SILVA")
        # Typed by one user, never sent by another who logs in at that browser.
        outro = joao.lancar(dia(1), "-20.00", "Não é do joão", "1.0101", "2")
        self.ir(f"/lancamento?id={outro['Id']}")
        self.expirar_a_sessao()
        self.enviar("form-estorno", {"HistoricoDoEstorno": "Engano"})
        self.esperar(EC.url_contains("/entrar?expirada=1"))
        self.entrar("joao", na_pagina=True, titulo="Lançamento")
        self.assertIn("não foi enviado: quem entrou agora é outro usuário", self.aviso("erro").text)
        self.assertEqual(linha_do_banco(outro["Id"]), (-2000, "?"))

    def test_9_sair_encerra_a_sessao(self):
        antiga = self.b.get_cookie("fluxora_sessao")["value"]
        self.ir("/")
        self.b.find_element(By.CSS_SELECTOR, "form.sair button").click()
        self.esperar(EC.url_contains("/entrar?saiu=1"))
        self.assertIn("Você saiu", self.aviso("info").text)
        self.ir("/razao")
        self.esperar(EC.url_contains("/entrar"))
        self.b.add_cookie({"name": "fluxora_sessao", "value": antiga, "path": "/"})
        self.ir("/razao")
        self.esperar(EC.url_contains("/entrar"))


if __name__ == "__main__":
    argumentos = sys.argv[1:]
    if len(argumentos) >= 2 and argumentos[0] == "--fluxora":
        FLUXORA = os.path.abspath(argumentos[1])
        argumentos = argumentos[2:]
    if not FLUXORA:
        sys.exit(__doc__)
    unittest.main(argv=[sys.argv[0], "-v"] + argumentos)

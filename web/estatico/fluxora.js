// The pages' script: forms of operations sent to POST /api (the automation contract), the
// library's answers shown as messages, amounts and dates read the Brazilian way, what was typed
// kept across a new login, and the cash-flow chart drawn with Chart.js.
"use strict";

(function () {
  const brl = new Intl.NumberFormat("pt-BR", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  const porExtenso = new Intl.DateTimeFormat("pt-BR", {
    weekday: "long", day: "numeric", month: "long", year: "numeric", timeZone: "UTC",
  });
  const data = (t) => (t ? t.slice(0, 10).split("-").reverse().join("/") : "");
  const CHAVE_DO_AVISO = "fluxora-aviso";
  const CHAVE_DO_PENDENTE = "fluxora-pendente";
  const FORMAS_DE_VALOR =
    "Formas aceitas: 1500, 1500,50, 1.500 (mil e quinhentos), 1.234,56 e -100,00: o ponto só " +
    "separa milhares e a vírgula separa os centavos (até duas casas)";
  const FORMAS_DE_DATA = "Formas aceitas: dd/mm/aaaa (05/03/2027) e aaaa-mm-dd (2027-03-05)";
  const PRIMEIRO_ANO = 1900; // 30/12/1899 is the ledger's "no date"

  // ---- amounts ---------------------------------------------------------------------------

  // An amount as people type it, by the rule the server applies again ("." only groups
  // thousands, "," separates at most two decimals; nothing is rounded): its sign, whole part and
  // cents as digits, or null when the text fits no accepted form.
  function lerValor(texto) {
    const m = /^([+-]?)(\d{1,3}(?:\.\d{3})+|\d{1,19})(?:,(\d{1,2}))?$/.exec(texto.trim());
    if (!m) return null;
    const inteiros = m[2].replaceAll(".", "").replace(/^0+(?=\d)/, "");
    const centavos = (m[3] || "").padEnd(2, "0");
    const zero = /^0+$/.test(inteiros + centavos);
    return { negativo: m[1] === "-" && !zero, inteiros, centavos };
  }

  // "-1.234,56": an amount read from what was typed, as it will be posted.
  function valorParaPessoas(v) {
    const grupos = v.inteiros.replace(/\B(?=(\d{3})+(?!\d))/g, ".");
    return (v.negativo ? "-" : "") + grupos + "," + v.centavos;
  }

  // An amount in cents, exactly: from what was typed, or from the contract's form ("-600.00").
  function centavos(v) {
    return BigInt((v.negativo ? "-" : "") + v.inteiros + v.centavos);
  }
  function centavosDoContrato(t) {
    const [inteiros, decimais = ""] = String(t).replace("-", "").split(".");
    return BigInt((String(t).startsWith("-") ? "-" : "") + inteiros + decimais.padEnd(2, "0").slice(0, 2));
  }

  // Cents for people: "-1.234,56".
  function centavosParaPessoas(c) {
    const digitos = (c < 0n ? -c : c).toString().padStart(3, "0");
    return valorParaPessoas({
      negativo: c < 0n, inteiros: digitos.slice(0, -2), centavos: digitos.slice(-2),
    });
  }
  const valor = (t) => centavosParaPessoas(centavosDoContrato(t));

  // A partial settlement makes the entry the part realised, and what was forecast beyond it stops
  // being forecast (no entry is left for it): said, as the tool says it.
  function restante(previsto, realizado) {
    const r = previsto > realizado ? previsto - realizado : realizado - previsto;
    return r === 0n ? "" : `; o restante de R$ ${centavosParaPessoas(r)} deixa de ser previsto`;
  }

  // Under the settlement's amount, when it is partial and less than the forecast: what leaves it.
  function restanteDaBaixa(campo, v) {
    const form = campo.form;
    if (!form.dataset.previsto || !form.elements.TipoBaixa || form.elements.TipoBaixa.value !== "2") return "";
    const previsto = centavosDoContrato(form.dataset.previsto), baixado = centavos(v);
    const menor = (previsto < 0n ? baixado < 0n && baixado > previsto : baixado > 0n && baixado < previsto);
    return menor ? restante(previsto, baixado) : "";
  }

  function lerCampoDeValor(campo, t) {
    const v = lerValor(t);
    if (!v) return { erro: `Valor inválido: '${t}'. ${FORMAS_DE_VALOR}.` };
    return { lido: `Será gravado: R$ ${valorParaPessoas(v)}${restanteDaBaixa(campo, v)}` };
  }

  // ---- dates -----------------------------------------------------------------------------

  // A day as people type it, by the rule the server applies again: dd/mm/aaaa (a one-digit day
  // or month too) or aaaa-mm-dd, a real day from 1900 on, without a time of day; whatever the
  // browser's language.
  function lerCampoDeData(campo, t) {
    const dia = t.split(" ")[0];
    if (dia.length < t.length && formaDeDia(dia))
      return { erro: `Data com hora: '${t}'. O lançamento guarda só o dia: informe ${dia}.` };
    const d = formaDeDia(t);
    if (!d) return { erro: `Data inválida: '${t}'. ${FORMAS_DE_DATA}.` };
    if (d.ano < PRIMEIRO_ANO) return { erro: `Data anterior a ${PRIMEIRO_ANO}: '${t}'. Confira o ano (05/03/2027).` };
    const x = new Date(Date.UTC(d.ano, d.mes - 1, d.dia));
    if (x.getUTCMonth() !== d.mes - 1 || x.getUTCDate() !== d.dia)
      return { erro: `Data inválida: '${t}'. ${FORMAS_DE_DATA}.` };
    return { lido: "Será gravado: " + porExtenso.format(x) };
  }

  // The day, month and year of "5/3/2027", "05/03/2027" or "2027-03-05", or null.
  function formaDeDia(t) {
    let m = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/.exec(t);
    if (m) return { dia: +m[1], mes: +m[2], ano: +m[3] };
    m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(t);
    return m ? { ano: +m[1], mes: +m[2], dia: +m[3] } : null;
  }

  // ---- typed fields ----------------------------------------------------------------------

  const CAMPOS_LIDOS = "input[data-valor], input[data-data]";

  // A typed amount or date: refused in the page when it fits no accepted form (and then not
  // sent), and under it, when the form has the place, what will be posted or why it cannot be.
  function conferirCampo(campo) {
    const t = campo.value.trim();
    const r = t === "" ? {} : ("valor" in campo.dataset ? lerCampoDeValor : lerCampoDeData)(campo, t);
    campo.setCustomValidity(r.erro || "");
    const saida = campo.form && campo.form.querySelector(`output.valor-lido[data-de="${campo.name}"]`);
    if (!saida) return;
    saida.classList.toggle("invalido", !!r.erro);
    saida.textContent = r.erro || r.lido || "";
  }

  // ---- messages --------------------------------------------------------------------------

  function mostrarAviso(aviso) {
    const area = document.getElementById("avisos");
    if (!area) return;
    area.replaceChildren();
    const caixa = document.createElement("div");
    caixa.className = "aviso " + (aviso.ok ? "sucesso" : "erro");
    caixa.setAttribute("role", "alert");
    const p = document.createElement("p");
    p.className = "descricao";
    p.textContent = aviso.descricao;
    caixa.append(p);
    if (aviso.mensagem) {
      const box = document.createElement("div");
      box.className = "caixa";
      const titulo = document.createElement("strong");
      titulo.textContent = "Mensagem do Fluxora";
      const texto = document.createElement("p");
      texto.className = "texto-da-caixa";
      texto.textContent = aviso.mensagem;
      box.append(titulo, texto);
      caixa.append(box);
    }
    for (const linha of aviso.detalhes || []) {
      const d = document.createElement("p");
      d.className = "detalhe";
      d.textContent = linha;
      caixa.append(d);
    }
    if (aviso.link) {
      const a = document.createElement("a");
      a.href = aviso.link.href;
      a.textContent = aviso.link.texto;
      caixa.append(a);
    }
    area.append(caixa);
    area.scrollIntoView({ block: "nearest" });
  }

  function descreverSucesso(form, r, pedido) {
    const l = r.lancamento;
    switch (pedido.op) {
      case "FazerLancamentoFX":
        return {
          descricao: `Lançamento ${l.Id} gravado em ${data(l.Data)}: ${valor(l.Valor)}. Saldo da conta ${l.CodConta}: ${valor(l.SaldoConta)}.`,
          link: { href: "/lancamento?id=" + l.Id, texto: "Abrir o lançamento " + l.Id },
        };
      case "FazerTransferenciaFX":
        return {
          descricao: `Transferência gravada: lançamentos ${r.lancamentos.map((x) => x.Id).join(" e ")}.`,
          link: { href: "/lancamento?id=" + r.lancamentos[0].Id, texto: "Abrir a saída" },
        };
      case "BaixarLancamentoFX": {
        if (l.Realizado === "N")
          return { descricao: `Lançamento ${l.Id} baixado como não realizado: ${valor(l.Valor)} deixa de contar nos saldos.` };
        const resto = form.dataset.previsto
          ? restante(centavosDoContrato(form.dataset.previsto), centavosDoContrato(l.Valor)) : "";
        return {
          descricao: `Lançamento ${l.Id} baixado em ${data(l.Data)}: ${valor(l.Valor)} realizado${resto}. Saldo da conta ${l.CodConta}: ${valor(l.SaldoConta)}.`,
        };
      }
      case "EstornarLancamentoFX":
        return { descricao: `Lançamento ${pedido.IdLancamento} estornado.` };
      case "ExcluirLancamentoFX":
        return { descricao: `Lançamento ${pedido.IdLancamento} excluído.` };
      case "ConciliarLinhaFX":
      case "ConciliarComTarifaFX":
      case "CriarLancamentoDaLinhaFX":
        return { descricao: `Linha ${r.linha.linha} conciliada: lançamentos ${r.linha.lancamentos.join(", ")}.` };
      case "IgnorarLinhaFX":
        return { descricao: `Linha ${r.linha.linha} ignorada.` };
      case "AplicarConciliacaoFX":
        return { descricao: `${r.aplicadas.length} linha(s) baixada(s); ${r.pendentes} pendente(s).` };
    }
    return { descricao: "Operação concluída." };
  }

  // ---- what was typed, kept -----------------------------------------------------------------

  const usuarioDaPagina = () => (document.querySelector('meta[name="fluxora-login"]') || {}).content || "";
  const estaPagina = () => location.pathname + location.search;
  const versao = (form) => (form.elements.IdConcorrencia ? form.elements.IdConcorrencia.value : undefined);

  // What names a form across loads of its page: its operation and its hidden fields (the entry,
  // the statement line), the session's token and the version seen aside.
  function chaveDoFormulario(form) {
    const partes = [form.dataset.op, form.id, form.className];
    for (const c of form.querySelectorAll("input[type=hidden]"))
      if (c.name !== "csrf" && c.name !== "IdConcorrencia") partes.push(c.name + "=" + c.value);
    return partes.join("|");
  }

  function formularioDaChave(raiz, chave) {
    return [...raiz.querySelectorAll("form.operacao")].find((f) => chaveDoFormulario(f) === chave);
  }

  // The form's fields as they stand (never the session's token), to be put back in the same form
  // of the page once it is shown again; `enviar`: sent then, as the person asked.
  function guardarPendente(form, enviar) {
    const campos = [...form.elements].map((c) =>
      c.name === "csrf" || c.tagName === "BUTTON" ? null : c.type === "checkbox" ? c.checked : c.value);
    const resumo = [...form.elements]
      .filter((c) => c.type !== "hidden" && c.tagName !== "BUTTON" && c.type !== "checkbox" && c.value !== "")
      .map((c) => `${(c.closest("label") || {}).firstChild?.textContent.trim() || c.name}: ${c.value}`);
    sessionStorage.setItem(CHAVE_DO_PENDENTE, JSON.stringify({
      usuario: usuarioDaPagina(), caminho: estaPagina(), chave: chaveDoFormulario(form), campos, resumo, enviar,
    }));
  }

  // Puts back what was typed before a new login (or before the page was shown again), and sends
  // it when that was asked: only in the same page, the same form and for the same user.
  function retomarPendente() {
    let p;
    try {
      p = JSON.parse(sessionStorage.getItem(CHAVE_DO_PENDENTE));
    } catch (e) {
      p = null;
    }
    if (!p) return;
    if (location.pathname === "/entrar") return avisarQueEspera(p); // it waits for the login
    sessionStorage.removeItem(CHAVE_DO_PENDENTE);
    if (p.usuario !== usuarioDaPagina())
      return mostrarAviso({ ok: false, descricao: "O que foi digitado antes de a sessão terminar não foi enviado: quem entrou agora é outro usuário." });
    const form = p.caminho === estaPagina() && formularioDaChave(document, p.chave);
    if (!form)
      return mostrarAviso({
        ok: false,
        descricao: "O formulário em que você digitou não está mais nesta página (o lançamento ou a linha mudou): nada foi enviado. O que você digitou:",
        detalhes: p.resumo,
      });
    [...form.elements].forEach((c, i) => {
      const v = p.campos[i];
      if (v === null || v === undefined) return;
      if (c.type === "checkbox") c.checked = v;
      else c.value = v;
    });
    form.querySelectorAll(CAMPOS_LIDOS).forEach(conferirCampo);
    if (p.enviar) enviar(form);
  }

  const GUARDADO = "O que você digitou foi guardado: será enviado quando você entrar de novo.";

  // The login form says that what was typed waits for it.
  function avisarQueEspera(p) {
    const area = document.getElementById("avisos");
    if (!p.enviar || !area) return;
    const nota = document.createElement("p");
    nota.className = "aviso info";
    nota.id = "digitado-guardado";
    nota.textContent = GUARDADO;
    area.append(nota);
  }

  // After a refusal: when the entry (or the statement line) the form acted on is no longer as the
  // page shows it, the page's data are read again, so that it shows what there is now. True when
  // they were.
  async function mostrarComoEstaAgora(form, pedido) {
    if (pedido.IdConcorrencia === undefined) return false;
    let pagina;
    try {
      const r = await fetch(location.href, { credentials: "same-origin" });
      if (!r.ok || r.redirected) return false;
      pagina = new DOMParser().parseFromString(await r.text(), "text/html");
    } catch (e) {
      return false;
    }
    const mesmo = formularioDaChave(pagina, chaveDoFormulario(form));
    const novo = pagina.querySelector("main");
    if ((mesmo && versao(mesmo) === pedido.IdConcorrencia) || !novo) return false;
    const main = document.importNode(novo, true);
    document.querySelector("main").replaceWith(main);
    ligar(main);
    return true;
  }

  // ---- sending ---------------------------------------------------------------------------

  async function enviar(form) {
    for (const campo of form.querySelectorAll(CAMPOS_LIDOS)) {
      conferirCampo(campo);
      if (!campo.checkValidity()) {
        mostrarAviso({ ok: false, descricao: campo.validationMessage + " Nada foi enviado." });
        campo.focus();
        return;
      }
    }
    const pedido = { op: form.dataset.op };
    let token = "";
    for (const [nome, v] of new FormData(form)) {
      if (nome === "csrf") token = v;
      else if (v !== "") pedido[nome] = v;
    }
    const botao = form.querySelector("button[type=submit]");
    if (botao) botao.disabled = true;
    try {
      // Amounts and dates go as they were typed: the server reads them again by the same rules.
      const cabecalhos = { "Content-Type": "application/json", "X-Fluxora-Valores": "pt-BR" };
      if (token) cabecalhos["X-CSRF-Token"] = token;
      const resposta = await fetch("/api", {
        method: "POST",
        headers: cabecalhos,
        body: JSON.stringify(pedido),
        credentials: "same-origin",
      });
      let r;
      try {
        r = await resposta.json();
      } catch (e) {
        r = { ok: false, erro: { descricao: `O servidor respondeu ${resposta.status} sem uma resposta legível.` } };
      }
      if (r.ok) {
        const aviso = descreverSucesso(form, r, pedido);
        aviso.ok = true;
        sessionStorage.setItem(CHAVE_DO_AVISO, JSON.stringify(aviso));
        if (form.dataset.depois) window.location.assign(form.dataset.depois);
        else window.location.reload();
        return;
      }
      const e = r.erro || {};
      const numero = e.numero !== undefined ? ` (erro ${e.numero})` : "";
      const aviso = { ok: false, descricao: (e.descricao || "Pedido recusado.") + numero, mensagem: r.mensagem };
      if (resposta.status === 401) return sessaoTerminou(form, aviso, e.descricao || "");
      if (resposta.status === 403 && form.querySelector("input[name=csrf]")) return paginaDeOutraSessao(form, aviso);
      if (await mostrarComoEstaAgora(form, pedido))
        aviso.detalhes = ["A página mudou desde que foi aberta: ela mostra agora como os dados estão."];
      mostrarAviso(aviso);
    } catch (e) {
      mostrarAviso({ ok: false, descricao: "Sem resposta do servidor: " + e.message });
    } finally {
      if (botao) botao.disabled = false;
    }
  }

  // The session ended (idle too long, or its user changed): what was typed is kept in this tab and
  // sent once the same user has logged in again, back on this page.
  function sessaoTerminou(form, aviso, descricao) {
    guardarPendente(form, true);
    aviso.detalhes = [GUARDADO];
    mostrarAviso(aviso);
    const motivo = descricao.includes("desativado ou a sua senha mudou") ? "encerrada" : "expirada";
    const voltar = encodeURIComponent(estaPagina());
    window.setTimeout(() => window.location.assign(`/entrar?${motivo}=1&voltar=${voltar}`), 1200);
  }

  // The page holds the token of a session that is over (a new login in another tab): it is shown
  // again, with what was typed, to be sent from there.
  function paginaDeOutraSessao(form, aviso) {
    guardarPendente(form, false);
    aviso.detalhes = ["A página era de uma sessão anterior: ela foi aberta de novo com o que você digitou. Confira e envie outra vez."];
    sessionStorage.setItem(CHAVE_DO_AVISO, JSON.stringify(aviso));
    window.location.reload();
  }

  // ---- the chart -------------------------------------------------------------------------

  function grafico(canvas) {
    if (typeof Chart === "undefined") return;
    const g = JSON.parse(canvas.dataset.fluxo);
    const cores = {
      saldo: "#1f4e79",
      entradaRealizada: "#2e7d32",
      entradaPrevista: "rgba(46, 125, 50, 0.35)",
      saidaRealizada: "#c62828",
      saidaPrevista: "rgba(198, 40, 40, 0.35)",
      vencido: "#ef6c00",
      transferencia: "#6a1b9a",
    };
    const barra = (rotulo, dados, cor) => ({ type: "bar", label: rotulo, data: dados, backgroundColor: cor, stack: "movimento", order: 2 });
    const rotulos = g.rotulos.map((r, i) => (i === g.hoje ? r + " (hoje)" : r));
    const chart = new Chart(canvas, {
      data: {
        labels: rotulos,
        datasets: [
          { type: "line", label: "Saldo", data: g.saldo, borderColor: cores.saldo, backgroundColor: cores.saldo, pointRadius: 1.5, borderWidth: 2, tension: 0, order: 1 },
          barra("Entradas realizadas", g.entradasRealizadas, cores.entradaRealizada),
          barra("Entradas previstas", g.entradasPrevistas, cores.entradaPrevista),
          barra("Saídas realizadas", g.saidasRealizadas, cores.saidaRealizada),
          barra("Saídas previstas", g.saidasPrevistas, cores.saidaPrevista),
          barra("Entradas vencidas", g.entradasVencidas, cores.vencido),
          barra("Saídas vencidas", g.saidasVencidas, cores.vencido),
          { ...barra("Transferências entre contas", g.transferencias, cores.transferencia), stack: "transferencia" },
        ],
      },
      options: {
        responsive: true,
        maintainAspectRatio: false,
        animation: false,
        interaction: { mode: "index", intersect: false },
        scales: {
          x: { stacked: true, ticks: { maxRotation: 0, autoSkipPadding: 12 } },
          y: { stacked: false, ticks: { callback: (v) => "R$ " + brl.format(v) } },
        },
        plugins: {
          legend: { position: "bottom" },
          tooltip: {
            callbacks: {
              label: (c) => `${c.dataset.label}: R$ ${brl.format(c.parsed.y)}`,
              afterBody: (itens) => {
                const n = g.vencidos[itens[0].dataIndex];
                return n ? `${n} previsto(s) vencido(s)` : "";
              },
            },
          },
        },
      },
    });
    canvas.dataset.pontos = String(chart.data.datasets[0].data.length);
    canvas.classList.add("desenhado");
  }

  // ---- the page --------------------------------------------------------------------------

  // The register's code field offers the codes (and names) of the dimension chosen.
  function listaDoCodigo(filtro) {
    const codigo = filtro.elements.codigo;
    const dim = filtro.elements.dimensao.value;
    if (dim === "global") codigo.removeAttribute("list");
    else codigo.setAttribute("list", "codigos-" + dim);
  }

  // Binds the forms and fields under `raiz` (the page, or its data read again).
  function ligar(raiz) {
    for (const form of raiz.querySelectorAll("form.operacao")) {
      form.addEventListener("submit", (ev) => {
        ev.preventDefault();
        enviar(form);
      });
    }
    for (const campo of raiz.querySelectorAll(CAMPOS_LIDOS)) {
      campo.addEventListener("input", () => conferirCampo(campo));
      conferirCampo(campo);
    }
    for (const tipo of raiz.querySelectorAll("form[data-previsto] select[name=TipoBaixa]"))
      tipo.addEventListener("change", () => conferirCampo(tipo.form.elements.ValorBaixado));
    const filtro = raiz.querySelector("#filtro-do-razao");
    if (filtro) filtro.elements.dimensao.addEventListener("change", () => listaDoCodigo(filtro));
  }

  document.addEventListener("DOMContentLoaded", () => {
    const guardado = sessionStorage.getItem(CHAVE_DO_AVISO);
    if (guardado) {
      sessionStorage.removeItem(CHAVE_DO_AVISO);
      try {
        mostrarAviso(JSON.parse(guardado));
      } catch (e) {
        /* a damaged note is dropped */
      }
    }
    ligar(document);
    retomarPendente();
    const canvas = document.getElementById("grafico-fluxo");
    if (canvas) grafico(canvas);
  });
})();

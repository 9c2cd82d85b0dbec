#!/usr/bin/env python3
"""The fluxora tool's manual page and bash completion, made from the tool's own help.

    tool_help.py man FLUXORA OUT        writes the manual page fluxora.1
    tool_help.py bash FLUXORA OUT       writes the bash completion script

FLUXORA is the built tool. Its help (`fluxora --help`, `fluxora COMANDO --help`) comes from the
declarations of every command's arguments and options, so what is made here follows the
commands as they are, whoever adds one. The help's layout, as the tool's formatter writes it:
a description, "Uso: ...", then sections ("Opções:", "Argumentos:", the command groups) of
items "  NOME  descrição" (a long description wraps under itself, a long name leaves it to the
next line), then a footer of free text ("Exemplo:" and the lines under it).
"""
import re
import subprocess
import sys
from dataclasses import dataclass, field
from typing import List, Optional

ITEM = re.compile(r"^  (\S(?:\S| (?! ))*)  +(\S.*)$")  # name, two blanks or more, description
LONG_NAME = re.compile(r"^  (\S.*\S|\S)$")
CONTINUATION = re.compile(r"^ {10,}(\S.*)$")
WORD_LIST = re.compile(r"^(\w+)((?:, \w+)*) ou (\w+)$")  # "conta, tipo, centro ou parceiro"
GENERIC_OPTIONS = {"-h,--help", "--version"}


@dataclass
class Item:
    name: str  # "--data DATA (exigida)", "BANCO", "init", "ajuda, help"
    description: str

    @property
    def names(self) -> List[str]:
        """An option's flags ("-h", "--help"), a command's name and aliases ("ajuda", "help")."""
        if self.is_option:
            return self.name.split(" ")[0].split(",")
        return self.name.split(", ")

    @property
    def value(self) -> Optional[str]:
        words = [w for w in self.name.split(" ")[1:] if w != "(exigida)"]
        return words[0] if words else None

    @property
    def is_option(self) -> bool:
        return self.name.startswith("-")


@dataclass
class Help:
    description: str = ""
    usage: str = ""
    sections: List[tuple] = field(default_factory=list)  # (title, [Item])
    footer: List[List[str]] = field(default_factory=list)  # blocks of lines

    def items(self) -> List[Item]:
        return [i for _, items in self.sections for i in items]


def run_help(tool: str, *command: str) -> str:
    return subprocess.run([tool, *command, "--help"], check=True, capture_output=True,
                          text=True, encoding="utf-8").stdout


def blocks(text: str) -> List[List[str]]:
    result, current = [], []
    for line in text.splitlines():
        if line.strip():
            current.append(line.rstrip())
        elif current:
            result.append(current)
            current = []
    if current:
        result.append(current)
    return result


def parse_items(lines: List[str]) -> Optional[List[Item]]:
    """The items of a section's indented lines, or None when they are free text."""
    items: List[Item] = []
    for line in lines:
        m = ITEM.match(line)
        c = CONTINUATION.match(line)
        if c and items:
            items[-1].description = (items[-1].description + " " + c.group(1)).strip()
        elif m:
            items.append(Item(m.group(1), m.group(2)))
        elif LONG_NAME.match(line):
            items.append(Item(LONG_NAME.match(line).group(1), ""))
        else:
            return None
    return items if all(i.description for i in items) else None


def parse(text: str) -> Help:
    h = Help()
    rest = blocks(text)
    description = []
    while rest and not rest[0][0].startswith("Uso: "):
        description += rest.pop(0)
    h.description = " ".join(description)
    if not rest:
        raise SystemExit("tool_help: the help has no 'Uso:' line")
    h.usage = rest.pop(0)[0][len("Uso: "):]
    while rest and rest[0][0].endswith(":") and not rest[0][0].startswith(" "):
        items = parse_items(rest[0][1:])
        if items is None:
            break
        h.sections.append((rest[0][0][:-1], items))
        rest.pop(0)
    h.footer = rest
    return h


def commands(tool_help: Help) -> List[str]:
    return [i.names[0] for i in tool_help.items() if not i.is_option]


def choices(text: Optional[str]) -> List[str]:
    """The values a value name or an argument's description offers: "a|b|c", "a, b ou c"."""
    if not text:
        return []
    if "|" in text and not text.startswith("ARQUIVO"):
        return text.split("|")
    m = WORD_LIST.match(text)
    if m:
        return [m.group(1)] + [w for w in m.group(2).split(", ") if w] + [m.group(3)]
    return []


# ---- The manual page ----------------------------------------------------------------------

def roff(text: str) -> str:
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def roff_name(item: Item) -> str:
    words = item.name.split(" ")
    flags = ", ".join(f"\\fB{roff(f)}\\fR" for f in words[0].split(","))
    if not item.is_option and item.name.isupper():
        flags = f"\\fI{roff(item.name)}\\fR"
    rest = " ".join(f"\\fI{roff(w)}\\fR" if w != "(exigida)" else "(exigida)" for w in words[1:])
    return (flags + " " + rest).strip()


def roff_usage(usage: str) -> str:
    words = usage.split(" ")
    out = [f"\\fB{roff(w)}\\fR" for w in words[:2] if not w.startswith("[")]
    out += [f"[\\fI{roff(w[1:-1])}\\fR]" if w.startswith("[") else f"\\fI{roff(w)}\\fR"
            for w in words[len(out):]]
    return " ".join(out)


def roff_footer(footer: List[List[str]]) -> List[str]:
    """Prose as paragraphs; a block with indented lines (an example, a list) as it is written,
    after its lead-in line."""
    out = []
    for block in footer:
        out.append(".PP")
        if not any(line.startswith(" ") for line in block):
            out += [roff(line) for line in block]
            continue
        if not block[0].startswith(" "):
            out.append(roff(block[0]))
            block = block[1:]
        out += [".EX"] + [roff(line[2:] if line.startswith("  ") else line) for line in block]
        out.append(".EE")
    return out


def roff_items(items: List[Item], skip_generic: bool) -> List[str]:
    out = []
    for i in items:
        if skip_generic and i.name in GENERIC_OPTIONS:
            continue
        out += [".TP", roff_name(i), roff(i.description)]
    return out


def manual(tool: str) -> str:
    top = parse(run_help(tool))
    version = subprocess.run([tool, "--version"], check=True, capture_output=True,
                             text=True).stdout.strip()
    name, _, summary = top.description.partition(": ")
    out = [
        '.\\" Made from the help of the fluxora tool when it was built: not to be edited.',
        f'.TH FLUXORA 1 "" "{roff(version)}" "Manual do Fluxora"',
        ".SH NOME", f"fluxora \\- {roff(summary or name)}",
        ".SH SINOPSE", roff_usage(top.usage), ".br",
        "\\fBfluxora\\fR \\fICOMANDO\\fR \\fB\\-\\-help\\fR",
        ".SH DESCRIÇÃO", roff(top.description),
    ] + roff_footer(top.footer)
    for title, items in top.sections:
        if all(i.is_option for i in items):
            out += [".SH OPÇÕES"] + roff_items(items, skip_generic=False)
            out += [".PP", "Depois de um comando, \\fB\\-h\\fR e \\fB\\-\\-help\\fR mostram a "
                    "ajuda dele."]
    out += [".SH COMANDOS"]
    for title, items in top.sections:
        if all(i.is_option for i in items):
            continue
        out += [f'.SS "{roff(title)}"']
        for i in items:
            h = parse(run_help(tool, i.names[0]))
            out += [".TP", roff_usage(h.usage), roff(h.description), ".RS"]
            for _, sub_items in h.sections:
                out += roff_items(sub_items, skip_generic=True)
            out += roff_footer(h.footer if h.footer != top.footer else []) + [".RE"]
    out += [
        ".SH \"STATUS DE SAÍDA\"",
        ".TP", "0", "feito;",
        ".TP", "1", "recusado pela biblioteca, pelo banco de dados ou pela ferramenta: nada foi "
        "mudado;",
        ".TP", "2", "uso incorreto: uma opção desconhecida, um valor que falta ou que não se lê "
        "(a mensagem o nomeia).",
    ]
    return "\n".join(out) + "\n"


# ---- The bash completion ------------------------------------------------------------------

def quoted(text: str) -> str:
    return "'" + text.replace("'", "'\\''") + "'"


def completion_of(kind_name: str, description: str, all_commands: List[str]) -> str:
    """How a value completes: "palavras:a b c" (the words offered), "arquivo" or
    "arquivo:svg|png" (file names), "" (nothing to offer: a date, an amount, a code)."""
    if kind_name == "COMANDO":
        return "palavras:" + " ".join(all_commands)
    words = choices(kind_name) or choices(description)
    if words:
        return "palavras:" + " ".join(words)
    m = re.match(r"^ARQUIVO((?:\.\w+\|?)+)$", kind_name)
    if m:
        return "arquivo:" + "|".join(e.lstrip(".") for e in m.group(1).split("|"))
    if "ARQUIVO" in kind_name or "arquivo" in description:
        return "arquivo"
    return ""


def bash_completion(tool: str) -> str:
    top = parse(run_help(tool))
    names = commands(top)
    generic = [f for i in top.items() if i.is_option for f in i.names]
    out = [
        "# bash completion of fluxora: commands, options, the values an option or argument",
        "# offers (dimensions, tables, formats) and file names. Made from the help of the",
        "# fluxora tool when it was built: not to be edited.",
        "",
        "# Offers the words of $1 that begin with the word being completed, quoted for the shell.",
        "_fluxora_palavras() {",
        "  local IFS=$'\\n' w",
        "  COMPREPLY=()",
        "  for w in $(IFS=' ' compgen -W \"$1\" -- \"$cur\"); do",
        "    [[ $w == *[!A-Za-z0-9.,_+:/=@%-]* ]] && printf -v w '%q' \"$w\"",
        "    COMPREPLY+=(\"$w\")",
        "  done",
        "}",
        "",
        "# Completes a value of the kind $1: palavras:WORDS, arquivo, arquivo:EXT|EXT, or nothing.",
        "_fluxora_completar() {",
        "  case $1 in",
        "    palavras:*) _fluxora_palavras \"${1#palavras:}\" ;;",
        "    arquivo) _filedir ;;",
        "    arquivo:*) _filedir \"@(${1#arquivo:})\" ;;",
        "  esac",
        "}",
        "",
        "_fluxora() {",
        "  local cur prev words cword split",
        "  _init_completion -s || return",
        "  if ((cword == 1)); then",
        "    _fluxora_palavras " + quoted(" ".join(names + generic)),
        "    return",
        "  fi",
        "  local opcoes com_valor",
        "  local -a argumentos",
        "  case ${words[1]} in",
    ]
    for name in names:
        h = parse(run_help(tool, name))
        options = [i for i in h.items() if i.is_option]
        aliases = next(i.names for i in top.items() if not i.is_option and i.names[0] == name)
        out += [f"    {'|'.join(aliases)})",
                "      opcoes=" + quoted(" ".join(f for i in options for f in i.names)),
                "      com_valor=" + quoted(" ".join(f for i in options if i.value
                                                     for f in i.names)),
                "      argumentos=(" + " ".join(
                    quoted(completion_of(p.name, p.description, names))
                    for p in h.items() if not p.is_option) + ")"]
        values = [(f, completion_of(i.value, i.description, names)) for i in options if i.value
                  for f in i.names]
        if any(c for _, c in values):
            out += ["      case $prev in"]
            out += [f"        {f}) _fluxora_completar {quoted(c)}; return ;;" for f, c in values if c]
            out += ["      esac"]
        out += ["      ;;"]
    out += [
        "    *) return ;;",
        "  esac",
        "  # The value of an option that offers none.",
        "  [[ \" $com_valor \" == *\" $prev \"* ]] && return",
        "  $split && return",
        "  if [[ $cur == -* ]]; then",
        "    _fluxora_palavras \"$opcoes\"",
        "    return",
        "  fi",
        "  # Which argument this is: the words after the command that are neither options nor",
        "  # their values.",
        "  local i n=0",
        "  for ((i = 2; i < cword; i++)); do",
        "    if [[ ${words[i]} == -* ]]; then",
        "      [[ ${words[i]} != *=* && \" $com_valor \" == *\" ${words[i]} \"* ]] && ((i++))",
        "    else",
        "      ((n++))",
        "    fi",
        "  done",
        "  ((n < ${#argumentos[@]})) && _fluxora_completar \"${argumentos[n]}\"",
        "}",
        "complete -F _fluxora fluxora",
    ]
    return "\n".join(out) + "\n"


def main(argv: List[str]) -> int:
    if len(argv) != 4 or argv[1] not in ("man", "bash"):
        print(__doc__, file=sys.stderr)
        return 2
    text = manual(argv[2]) if argv[1] == "man" else bash_completion(argv[2])
    with open(argv[3], "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

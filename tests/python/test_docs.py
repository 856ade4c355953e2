# docs/python.md as a reader follows it: its python blocks run in order in one session,
# each test function they define runs with a fresh bench (and each of its parameter sets),
# each line `expression  # value` gives that value, and each shell example prints the
# lines shown under it.
import ast
import importlib
import inspect
import io
import pathlib
import re
import subprocess
import tokenize

import pytest

import mxr

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGE = ROOT / "docs" / "python.md"


def blocks(language):
    """The page's fenced blocks of a language ('' for a bare fence), as (line, text)."""
    found, lines, start, fence = [], PAGE.read_text().splitlines(), None, None
    for number, line in enumerate(lines, 1):
        if start is None and line.startswith("```"):
            start, fence = number, line[3:].strip()
        elif start is not None and line == "```":
            if fence == language:
                found.append((start, "\n".join(lines[start:number - 1]) + "\n"))
            start = None
    return found


def comments(source):
    """Each line's comment text, by line number."""
    return {token.start[0]: token.string[1:].strip()
            for token in tokenize.generate_tokens(io.StringIO(source).readline)
            if token.type == tokenize.COMMENT}


def expected_value(comment, namespace):
    """The value a comment shows, or None for a comment in words."""
    try:
        tree = ast.parse(comment, mode="eval")
    except SyntaxError:
        return None
    return (eval(compile(tree, "<comment>", "eval"), namespace),)


def run_tests_defined(namespace, before):
    for name, function in list(namespace.items()):
        if not name.startswith("test_") or name in before or not callable(function):
            continue
        marks = [m for m in getattr(function, "pytestmark", []) if m.name == "parametrize"]
        cases = [{}]
        if marks:
            names = [n.strip() for n in marks[0].args[0].split(",")]
            cases = [dict(zip(names, values if len(names) > 1 else (values,))) for values in marks[0].args[1]]
        for case in cases:
            fixtures = {p: mxr.Bench() for p in inspect.signature(function).parameters if p == "bench"}
            function(**fixtures, **case)


# The pytest examples are taken from files that import these (the page says so).
EXCERPTS = "## pytest examples"
EXCERPT_IMPORTS = {"pytest": "pytest", "np": "numpy", "mxr": "mxr"}


def test_the_python_examples_run_as_shown():
    namespace = {}
    ran = checked = 0
    excerpts_from = PAGE.read_text().splitlines().index(EXCERPTS) + 1
    for start, source in blocks("python"):
        if start > excerpts_from:
            namespace.update({name: importlib.import_module(module) for name, module in EXCERPT_IMPORTS.items()})
        notes = comments(source)
        before = set(namespace)
        for statement in ast.parse(source).body:
            code = compile(ast.Module([statement], []), f"{PAGE.name}:{start + statement.lineno}", "exec")
            where = f"{PAGE.name} line {start + statement.end_lineno}"
            expected = None
            if isinstance(statement, ast.Expr) and statement.end_lineno in notes:
                expected = expected_value(notes[statement.end_lineno], namespace)
            if expected is None:
                exec(code, namespace)
                continue
            value = eval(compile(ast.Expression(statement.value), where, "eval"), namespace)
            assert value == expected[0], f"{where}: {value!r}, the page shows {expected[0]!r}"
            checked += 1
        run_tests_defined(namespace, before)
        ran += 1
    assert ran and checked


def test_the_shell_examples_print_what_they_show():
    examples = [(start, text.splitlines()) for start, text in blocks("") if text.startswith("$ ")]
    assert examples
    for start, lines in examples:
        command, shown = lines[0][2:], lines[1:]
        if not (ROOT / "build" / "python").is_dir():
            pytest.skip("the shell example names build/python, and this build is elsewhere")
        out = subprocess.run(command, shell=True, cwd=ROOT, capture_output=True, text=True, timeout=60)
        assert out.returncode == 0, out.stderr
        assert out.stdout.splitlines() == shown, f"{PAGE.name} line {start}"

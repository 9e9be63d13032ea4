"""What bench/run runs: the common part in common/, one module a section in
sections/ (listed in sections/__init__.py, in the order they run), and the
run itself in main.py.

A section is a class with a name (what BENCH_SECTIONS says), a short title,
the benchmark programs and the commands it needs, a measure() that runs its
rows and a report() that prints its table. It finds the built programs in
`programs`, the display started, the environment set, a scratch folder of
its own, and the common helpers: the programs started under a time limit,
their key=value figures read, the data folders written, the numbers
formatted and the table printed the same way in every section.
"""

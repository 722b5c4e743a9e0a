# Benchmarks of the calculator program.

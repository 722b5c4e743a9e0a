// libpentavel.so: the exports come from the core archive, linked whole.

// libvorlan.so: the exports come from the interface archive, linked whole.

// Motion control windows.

# Reads a CTest LastTest.log and prints, for each test that did not pass,
# its name and the lines of its output that say why.
/^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); n = 0; passed = 0; next }
/^Test Passed\.$/ { passed = 1 }
/^"[^"]*" end time:/ {
  if (!passed && name != "") {
    print "--- " name
    shown = 0
    for (i = 1; i <= n && shown < 25; i++)
      if (buf[i] ~ /(\[  FAILED  \]|Failure|Timeout|Exception|\*\*\*|SUMMARY: |ERROR: |WARNING: ThreadSanitizer|runtime error:|Expected|Which is|Value of|Actual|  Where|Test Failed|Test time)/) { print buf[i]; shown++ }
    print "    (last lines)"
    for (i = (n > 8 ? n - 8 : 1); i <= n; i++) print "    " buf[i]
  }
  name = ""
  next
}
name != "" { buf[++n] = $0 }

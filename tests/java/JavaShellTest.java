import java.nio.charset.StandardCharsets;
import java.util.Arrays;

/** Drives both Java shells of the module in a real JVM. */
public class JavaShellTest {
  private static int failures = 0;

  private static byte[] b(String s) {
    return s.getBytes(StandardCharsets.US_ASCII);
  }

  private static String s(byte[] bytes) {
    return new String(bytes, StandardCharsets.ISO_8859_1);
  }

  private static void check(boolean ok, String what) {
    if (!ok) {
      failures++;
      System.out.println("FAIL: " + what);
    } else {
      System.out.println("ok:   " + what);
    }
  }

  private static void checkEquals(Object expected, Object actual, String what) {
    check(expected.equals(actual), what + " (expected [" + expected + "], got [" + actual + "])");
  }

  // The exchange waits 1 s for the silent device's ACK; a cancel asked
  // before the wait began is forgotten, so it is asked again until the
  // execution ends.
  private static void cancelsARunningExchange() {
    int id = ZEB_Module_RurezaruRiziMode.ZEB_Creat();
    ZEB_Module_RurezaruRiziMode.ZEB_Input(id, b("@/PaymentTerminal/Port"), b("/dev/ptmx"));
    ZEB_Module_RurezaruRiziMode.ZEB_Input(id, b("@/PaymentTerminal/StateView_Show"), b("false"));
    final int[] result = {1};
    Thread execution = new Thread(() -> {
      result[0] = ZEB_Module_RurezaruRiziMode.ZEB_Execute(id, b("PaymentTerminal/Util/CashBoxOpen"));
    });
    execution.start();
    try {
      while (execution.isAlive()) {
        zeb.ZEB_Module.ZEB_Cancel(id);
        execution.join(20);
      }
    } catch (InterruptedException e) {
      check(false, "interrupted");
    }
    checkEquals(-7004, result[0], "ZEB_Cancel from another thread ends the exchange as ESC does");
    ZEB_Module_RurezaruRiziMode.ZEB_Destroy(id);
  }

  public static void main(String[] args) {
    int id = ZEB_Module_RurezaruRiziMode.ZEB_Creat();
    check(id >= 1, "ZEB_Creat gives a handle");

    // Both classes act on the same instance.
    String serialA = s(ZEB_Module_RurezaruRiziMode.ZEB_Output(id, b("Transaction Serial Number")));
    String serialB = s(zeb.ZEB_Module.ZEB_Output(id, b("Transaction Serial Number")));
    checkEquals(serialA, serialB, "both classes read the same instance");
    check(!serialA.startsWith("ErrorInfo"), "serial number readable");

    // A key array with a zero byte inside is cut at it.
    byte[] cutKey = Arrays.copyOf(b("Transaction Serial Number"), 30);
    checkEquals(serialA, s(zeb.ZEB_Module.ZEB_Output(id, cutKey)), "key cut at its zero byte");

    // Unknown key on an instance without error text.
    checkEquals("ErrorInfo: -3003", s(ZEB_Module_RurezaruRiziMode.ZEB_Output(id, b("No Such Key"))),
        "unknown key without error text");
    // Unknown handle.
    checkEquals("ErrorInfo: -2008", s(zeb.ZEB_Module.ZEB_Output(999999, b("Transaction Serial Number"))),
        "unknown handle");

    // Null arrays.
    checkEquals(-2005, ZEB_Module_RurezaruRiziMode.ZEB_Input(id, null, b("x")), "null key rejected");
    checkEquals(-2005, zeb.ZEB_Module.ZEB_Input(id, b("Hex"), null), "null value rejected");
    check(s(zeb.ZEB_Module.ZEB_Output(id, null)).startsWith("ErrorInfo"), "null output key gives ErrorInfo");
    checkEquals(-2001, zeb.ZEB_Module.ZEB_Execute(id, null), "null work text is an unknown work");

    // An instance with error text answers an unknown key with that text.
    String withError = s(ZEB_Module_RurezaruRiziMode.ZEB_Output(id, b("No Such Key")));
    check(withError.startsWith("ErrorInfo: [Error : Input NULL Point]"), "error text returned: " + withError);

    // The longest HexToAscii answer: a 4999-byte "Hex" makes a 5000-byte
    // request ("_Send" of 10000 hex characters, whole) and "_Recv" of about
    // 20000 characters, of which Java gets the first 10000.
    int id2 = zeb.ZEB_Module.ZEB_Creat();
    byte[] hex = new byte[4999];
    Arrays.fill(hex, (byte) 'A');
    checkEquals(0, zeb.ZEB_Module.ZEB_Input(id2, b("Hex"), hex), "4999-byte input");
    checkEquals(0, ZEB_Module_RurezaruRiziMode.ZEB_Execute(id2, b("PaymentTerminal/Util/HexToAscii")),
        "HexToAscii runs");
    byte[] send = ZEB_Module_RurezaruRiziMode.ZEB_Output(id2, b("_Send"));
    checkEquals(10000, send.length, "_Send at the cut comes whole");
    check(s(send).matches("(41){4999}1C"), "_Send holds the request as hex text");
    byte[] recv = zeb.ZEB_Module.ZEB_Output(id2, b("_Recv"));
    checkEquals(10000, recv.length, "_Recv cut at 10000 bytes");
    check(s(recv).matches("(3431){2500}"), "_Recv starts with the answer's hex text");

    // 5000 bytes would not fit "AsciiLen": refused.
    int id3 = zeb.ZEB_Module.ZEB_Creat();
    byte[] tooLong = new byte[5000];
    Arrays.fill(tooLong, (byte) 'A');
    zeb.ZEB_Module.ZEB_Input(id3, b("Hex"), tooLong);
    checkEquals(-2005, zeb.ZEB_Module.ZEB_Execute(id3, b("PaymentTerminal/Util/HexToAscii")),
        "5000 bytes refused");
    zeb.ZEB_Module.ZEB_Destroy(id3);

    // Cancel: an unknown handle, an idle instance, and a running exchange
    // with a device that never answers (a new pseudo-terminal's master side).
    checkEquals(-2008, ZEB_Module_RurezaruRiziMode.ZEB_Cancel(999999), "cancel of an unknown handle");
    checkEquals(-2008, zeb.ZEB_Module.ZEB_Cancel(999999), "cancel of an unknown handle, zeb class");
    checkEquals(0, zeb.ZEB_Module.ZEB_Cancel(id), "cancel while nothing runs is forgotten");
    cancelsARunningExchange();

    checkEquals(0, ZEB_Module_RurezaruRiziMode.ZEB_Confirm(id), "confirm without exchange");
    checkEquals(-2008, zeb.ZEB_Module.ZEB_Confirm(9999), "confirm of an unknown handle");

    checkEquals(0, ZEB_Module_RurezaruRiziMode.ZEB_Destroy(id), "destroy");
    checkEquals(0, zeb.ZEB_Module.ZEB_Destroy(id2), "destroy through zeb class");

    if (failures > 0) {
      System.out.println(failures + " failure(s)");
      System.exit(1);
    }
    System.out.println("all passed");
  }
}

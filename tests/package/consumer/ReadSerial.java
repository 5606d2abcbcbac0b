import java.nio.charset.Charset;

/**
 * The native call sequence from Java, against the installed jar and library:
 * texts travel as byte arrays of CP949 text, through either shell class (both
 * act on the same instances). Prints the serial number and the hexadecimal
 * form of a Korean input; exits 0 when every call did as documented.
 */
public class ReadSerial {
  private static final Charset CP949 = Charset.forName("MS949");

  private static byte[] cp949(String text) {
    return text.getBytes(CP949);
  }

  public static void main(String[] args) {
    int id = ZEB_Module_RurezaruRiziMode.ZEB_Creat();
    if (id < 1) {
      System.err.println("ZEB_Creat: " + id);
      System.exit(1);
    }
    // ZEB_Output gives the value, or a text beginning with "ErrorInfo: ".
    byte[] serial = ZEB_Module_RurezaruRiziMode.ZEB_Output(id, cp949("Transaction Serial Number"));
    System.out.println("Transaction Serial Number: " + new String(serial, CP949));

    // The same instance through the class of package zeb.
    int rc = zeb.ZEB_Module.ZEB_Input(id, cp949("Hex"), cp949("가"));
    if (rc == 0) rc = zeb.ZEB_Module.ZEB_Execute(id, cp949("PaymentTerminal/Util/HexToAscii"));
    String ascii = new String(zeb.ZEB_Module.ZEB_Output(id, cp949("Ascii")), CP949);
    System.out.println("Ascii: " + ascii);
    zeb.ZEB_Module.ZEB_Destroy(id);
    System.exit(rc == 0 && ascii.equals("B0A1") ? 0 : 1);
  }
}

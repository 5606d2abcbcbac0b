/**
 * Java shell of the payment module. Texts travel as byte arrays holding
 * CP949 bytes (keys and work texts are ASCII). Results are 0 for success and
 * negative codes otherwise; {@link #ZEB_Output} never returns null: on failure
 * it returns a text that begins with "ErrorInfo: ".
 */
public class ZEB_Module_RurezaruRiziMode {
  static {
    System.loadLibrary("ZEB_Module_RurezaruRiziMode");
  }

  public static native int ZEB_Creat();

  public static native int ZEB_Destroy(int iProcID);

  public static native int ZEB_Input(int iProcID, byte[] szKey, byte[] szValue);

  public static native byte[] ZEB_Output(int iProcID, byte[] szKey);

  public static native int ZEB_Execute(int iProcID, byte[] szWork);

  /**
   * From another thread while ZEB_Execute runs: cancels the exchange with the
   * terminal as the cashier's ESC does (the execution ends with -7004). 0, or
   * -2008 for an unknown handle; a cancel while nothing runs is forgotten.
   */
  public static native int ZEB_Cancel(int iProcID);

  /**
   * From another thread while ZEB_Execute runs: confirms on the exchange with a
   * sign pad or PIN pad as the cashier's Enter does. 0, or -2008 for an unknown
   * handle; a confirmation while nothing runs is forgotten.
   */
  public static native int ZEB_Confirm(int iProcID);
}
